#include "kit/JsonSink.h"

#include <array>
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
    bool Uint64(std::uint64_t n) { return out.unsignedInteger(n), true; }
    bool Double(double d) { return out.number(d), true; }
    bool String(const char* s, rapidjson::SizeType length, bool) { return out.string({s, length}), true; }
    bool StartObject() { return out.startObject(), true; }
    bool Key(const char* s, rapidjson::SizeType length, bool) { return out.key({s, length}), true; }
    bool EndObject(rapidjson::SizeType) { return out.endObject(), true; }
    bool StartArray() { return out.startArray(), true; }
    bool EndArray(rapidjson::SizeType) { return out.endArray(), true; }
};

// Which bytes the writer writes escaped: control characters, the quote and the backslash. Every
// other byte (UTF-8's too) it copies as it stands.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// A string or key as the writer writes it. Most have nothing to escape (every key of a save): the
// writer then puts only the separator before it and counts it, and its bytes go on in one copy.
template <class Writer>
bool writeString(rapidjson::StringBuffer& buffer, Writer& writer, std::string_view s) {
    for (char c : s)
        if (kEscaped[static_cast<unsigned char>(c)])
            return writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    if (!writer.RawValue("\"", 1, rapidjson::kStringType)) return false;
    char* at = buffer.Push(s.size() + 1);
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    at[s.size()] = '"';
    return true;
}

// The same walk onto a text sink's writer. Every event is taken, as the sink takes each, so a
// refused one (a number that is no finite double) leaves the rest written and the text incomplete.
template <class Writer>
struct ToWriter {
    rapidjson::StringBuffer& buffer;
    Writer& writer;
    bool& ok;
    bool take(bool done) {
        ok = done && ok;
        return true;
    }
    bool Null() { return take(writer.Null()); }
    bool Bool(bool b) { return take(writer.Bool(b)); }
    bool Int(int n) { return take(writer.Int64(n)); }
    bool Uint(unsigned n) { return take(writer.Int64(n)); }
    bool Int64(std::int64_t n) { return take(writer.Int64(n)); }
    bool Uint64(std::uint64_t n) { return take(writer.Uint64(n)); }
    bool Double(double d) { return take(writer.Double(d)); }
    bool String(const char* s, rapidjson::SizeType length, bool) {
        return take(writeString(buffer, writer, {s, length}));
    }
    bool StartObject() { return take(writer.StartObject()); }
    bool Key(const char* s, rapidjson::SizeType length, bool) { return take(writeString(buffer, writer, {s, length})); }
    bool EndObject(rapidjson::SizeType) { return take(writer.EndObject()); }
    bool StartArray() { return take(writer.StartArray()); }
    bool EndArray(rapidjson::SizeType) { return take(writer.EndArray()); }
};

}  // namespace

void JsonSink::onValue(const rapidjson::Value& v) {
    ToSink handler{*this};
    v.Accept(handler);
}

void JsonTextSink::onValue(const rapidjson::Value& v) {
    ToWriter<rapidjson::Writer<rapidjson::StringBuffer>> handler{buffer_, writer_, ok_};
    v.Accept(handler);
}

void JsonTextSink::onString(std::string_view s) { ok_ = writeString(buffer_, writer_, s) && ok_; }

void JsonTextSink::onKey(std::string_view k) { ok_ = writeString(buffer_, writer_, k) && ok_; }
