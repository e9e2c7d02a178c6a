/*
 * Replays a finished RapidJSON value as calls on a sink, so a ready-made subtree passes through
 * the same pending-key handling as values written one by one.
 */
#include "kit/JsonSink.h"

namespace {

// A value's own walk (Accept) told to a sink.
struct ToSink {
    JsonSink& out;
    // The sink's calls return nothing, while Accept stops at the first false; the comma supplies
    // true so the walk goes on. Failures show up later in the sink's own completeness check.
    bool Null() { return out.null(), true; }
    bool Bool(bool b) { return out.boolean(b), true; }
    bool Int(int n) { return out.integer(n), true; }
    bool Uint(unsigned n) { return out.integer(n), true; }
    bool Int64(std::int64_t n) { return out.integer(n), true; }
    // Kept apart from integer(), where a value above the signed 64-bit maximum would turn
    // negative.
    bool Uint64(std::uint64_t n) { return out.unsignedInteger(n), true; }
    bool Double(double d) { return out.number(d), true; }
    bool String(const char* s, rapidjson::SizeType length, bool) { return out.string({s, length}), true; }
    bool StartObject() { return out.startObject(), true; }
    bool Key(const char* s, rapidjson::SizeType length, bool) { return out.key({s, length}), true; }
    bool EndObject(rapidjson::SizeType) { return out.endObject(), true; }
    bool StartArray() { return out.startArray(), true; }
    bool EndArray(rapidjson::SizeType) { return out.endArray(), true; }
};

}  // namespace

void JsonSink::value(const rapidjson::Value& v) {
    ToSink handler{*this};
    v.Accept(handler);
}
