/*
 * Passes whole RapidJSON values on to a sink and writes the text sink's strings. A value's Accept
 * walk drives one of two handlers: ToSink calls the sink's public methods, while ToWriter goes
 * straight to the text writer. A failed write is remembered in ok_ until restart.
 */
#include "kit/JsonSink.h"

#include <cstring>

namespace {

// A value's own walk (Accept) told to a sink.
struct ToSink {
    JsonSink& out;
    bool Null() { return out.null(), true; }
    bool Bool(bool b) { return out.boolean(b), true; }
    bool Int(int n) { return out.integer(n), true; }
    bool Uint(unsigned n) { return out.integer(n), true; }
    bool Int64(std::int64_t n) { return out.integer(n), true; }
    // The walk reports as Uint64 just the numbers past 9223372036854775807, which integer() cannot
    // hold.
    bool Uint64(std::uint64_t n) { return out.unsignedInteger(n), true; }
    bool Double(double d) { return out.number(d), true; }
    bool String(const char* s, rapidjson::SizeType length, bool) { return out.string({s, length}), true; }
    bool StartObject() { return out.startObject(), true; }
    bool Key(const char* s, rapidjson::SizeType length, bool) { return out.key({s, length}), true; }
    bool EndObject(rapidjson::SizeType) { return out.endObject(), true; }
    bool StartArray() { return out.startArray(), true; }
    bool EndArray(rapidjson::SizeType) { return out.endArray(), true; }
};

// The same walk onto a text sink's writer. Every event is taken, as the sink takes each, so a
// refused one (a number that is no finite double) leaves the rest written and the text incomplete.
template <class Writer>
struct ToWriter {
    Writer& writer;
    bool& ok;
    bool take(bool done) {
        ok = done && ok;
        // Accept stops at the first false, which would leave containers open; the failure is kept
        // in ok instead.
        return true;
    }
    bool Null() { return take(writer.Null()); }
    bool Bool(bool b) { return take(writer.Bool(b)); }
    bool Int(int n) { return take(writer.Int64(n)); }
    bool Uint(unsigned n) { return take(writer.Int64(n)); }
    bool Int64(std::int64_t n) { return take(writer.Int64(n)); }
    bool Uint64(std::uint64_t n) { return take(writer.Uint64(n)); }
    bool Double(double d) { return take(writer.Double(d)); }
    bool String(const char* s, rapidjson::SizeType length, bool) { return take(writer.String(s, length)); }
    bool StartObject() { return take(writer.StartObject()); }
    bool Key(const char* s, rapidjson::SizeType length, bool) { return take(writer.Key(s, length)); }
    bool EndObject(rapidjson::SizeType) { return take(writer.EndObject()); }
    bool StartArray() { return take(writer.StartArray()); }
    bool EndArray(rapidjson::SizeType) { return take(writer.EndArray()); }
};

}  // namespace

bool JsonTextWriter::String(const char* s, rapidjson::SizeType length, bool copy) {
    // What the writer escapes: the control characters, the quote and the backslash.
    for (rapidjson::SizeType i = 0; i < length; ++i) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass for a control
        // character.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c == '\\') return Writer::String(s, length, copy);
    }
    // Puts the comma or colon due before this string and counts it in its level, so it must come
    // before the quote.
    Prefix(rapidjson::kStringType);
    char* out = os_->Push(std::size_t{length} + 2);
    out[0] = '"';
    // An empty view may have a null pointer, which memcpy must not be given.
    if (length > 0) std::memcpy(out + 1, s, length);
    out[length + 1] = '"';
    return EndValue(true);
}

// Views from text() and values built in scratch() end here. A held key must go too, or it would
// open the next text.
void JsonTextSink::restart() {
    buffer_.Clear();
    writer_.Reset(buffer_);
    scratch_.Clear();
    ok_ = true;
    forgetKey();
}

void JsonSink::onValue(const rapidjson::Value& v) {
    ToSink handler{*this};
    v.Accept(handler);
}

void JsonTextSink::onValue(const rapidjson::Value& v) {
    // RapidJSON's String and Key are not virtual, so the handler names JsonTextWriter to reach its
    // faster ones. value() has already written a held key.
    ToWriter<JsonTextWriter> handler{writer_, ok_};
    v.Accept(handler);
}

void JsonTextSink::onString(std::string_view s) {
    // The write stands before ok_ so that it still runs after an earlier failure.
    ok_ = writer_.String(s.data(), static_cast<rapidjson::SizeType>(s.size())) && ok_;
}

void JsonTextSink::onKey(std::string_view k) {
    ok_ = writer_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())) && ok_;
}
