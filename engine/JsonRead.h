#pragma once

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The one way JSON text is read in this tree: the engine, the game and the server share it
// (header only, needing nothing but RapidJSON). It reads as Document::Parse does, iteratively so
// that deep outside input cannot exhaust the stack, and refuses what could not be written back or
// walked safely afterwards: a number beyond a double's range (RapidJSON reads it as infinity, which
// its writer refuses) and nesting past kMaxDepth (the writer and the readers of a document recurse).
namespace engine::json {

inline constexpr std::size_t kMaxDepth = 512;

namespace detail {

// Hands the reader's events to the document, refusing the two above.
class GuardedHandler {
public:
    using Ch = char;
    explicit GuardedHandler(rapidjson::Document& doc) : doc_(doc) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned i) { return doc_.Uint(i); }
    bool Int64(std::int64_t i) { return doc_.Int64(i); }
    bool Uint64(std::uint64_t i) { return doc_.Uint64(i); }
    bool Double(double d) { return std::isfinite(d) && doc_.Double(d); }
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return ++depth_ <= kMaxDepth && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n)
    {
        --depth_;
        return doc_.EndObject(n);
    }
    bool StartArray() { return ++depth_ <= kMaxDepth && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n)
    {
        --depth_;
        return doc_.EndArray(n);
    }

private:
    rapidjson::Document& doc_;
    std::size_t depth_ = 0;
};

}  // namespace detail

// Parses text into doc with RapidJSON's Flags (iterative always). On success doc holds the value;
// otherwise it keeps what it held and the result tells where reading stopped (a refusal of the
// above reads as kParseErrorTermination).
template <unsigned Flags = rapidjson::kParseDefaultFlags>
rapidjson::ParseResult parse(rapidjson::Document& doc, std::string_view text)
{
    rapidjson::ParseResult result;
    auto generate = [text, &result](rapidjson::Document& target) {
        rapidjson::MemoryStream memory(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
        detail::GuardedHandler handler(target);
        rapidjson::Reader reader;
        result = reader.Parse<Flags | rapidjson::kParseIterativeFlag>(stream, handler);
        return !result.IsError();
    };
    doc.Populate(generate);
    return result;
}

}  // namespace engine::json
