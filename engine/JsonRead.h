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

// Takes every text.
struct AnyText {
    bool operator()(const char*, rapidjson::SizeType) const { return true; }
};

// Hands the reader's events on to next (a document, or any of RapidJSON's handlers), refusing the
// two above, and every name and string that look refuses.
template <class Next, class Look = AnyText>
class Guard {
public:
    using Ch = char;
    explicit Guard(Next& next, Look look = {}) : next_(next), look_(look) {}

    bool Null() { return next_.Null(); }
    bool Bool(bool b) { return next_.Bool(b); }
    bool Int(int i) { return next_.Int(i); }
    bool Uint(unsigned i) { return next_.Uint(i); }
    bool Int64(std::int64_t i) { return next_.Int64(i); }
    bool Uint64(std::uint64_t i) { return next_.Uint64(i); }
    bool Double(double d) { return std::isfinite(d) && next_.Double(d); }
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { return next_.RawNumber(s, n, copy); }
    bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return look_(s, n) && next_.String(s, n, copy); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return look_(s, n) && next_.Key(s, n, copy); }
    bool StartObject() { return ++depth_ <= kMaxDepth && next_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --depth_;
        return next_.EndObject(n);
    }
    bool StartArray() { return ++depth_ <= kMaxDepth && next_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth_;
        return next_.EndArray(n);
    }

private:
    Next& next_;
    Look look_;
    std::size_t depth_ = 0;
};

// How many bytes of a byte order mark parse's UTF-8 stream takes from the start of a text ended by
// a NUL: RapidJSON's memory stream passes over EF, then BB, then BF, each when it comes next,
// whether or not the ones before it were there.
inline std::size_t markLength(const char* text) {
    std::size_t n = 0;
    for (const char mark : {'\xEF', '\xBB', '\xBF'})
        if (text[n] == mark) ++n;
    return n;
}

// One reader per thread, used again: its stack keeps the room the texts before took, instead of
// being allocated and grown anew for every text. A text read from a handler while another is being
// read on the same thread gets a reader of its own, and so does a long one, whose room is not kept.
inline constexpr std::size_t kKeptTextRoom = std::size_t{64} * 1024;

template <unsigned Flags, class Stream, class Handler>
rapidjson::ParseResult parseWithReader(Stream& stream, Handler& handler, std::size_t length) {
    struct Kept {
        rapidjson::Reader reader;
        bool busy = false;
    };
    thread_local Kept kept;
    if (kept.busy || length > kKeptTextRoom) {
        rapidjson::Reader reader;
        return reader.Parse<Flags>(stream, handler);
    }
    struct Busy {
        bool& busy;
        explicit Busy(bool& b) : busy(b) { busy = true; }
        ~Busy() { busy = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    } busy(kept.busy);
    return kept.reader.template Parse<Flags>(stream, handler);
}

}  // namespace detail

// Reads text as parse below does, handing its events to handler (any of RapidJSON's handlers)
// instead of building a document, and leaving the text as it is: for a reader that wants a few
// values of a text, or only to know that it reads.
template <unsigned Flags = rapidjson::kParseDefaultFlags, class Handler>
rapidjson::ParseResult read(std::string_view text, Handler& handler) {
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    detail::Guard<Handler> guard(handler);
    return detail::parseWithReader<Flags | rapidjson::kParseIterativeFlag>(stream, guard, text.size());
}

// Parses text into doc with RapidJSON's Flags (iterative always). On success doc holds the value;
// otherwise it keeps what it held and the result tells where reading stopped (a refusal of the
// above reads as kParseErrorTermination).
template <unsigned Flags = rapidjson::kParseDefaultFlags>
rapidjson::ParseResult parse(rapidjson::Document& doc, std::string_view text) {
    rapidjson::ParseResult result;
    auto generate = [text, &result](rapidjson::Document& target) {
        result = read<Flags>(text, target);
        return !result.IsError();
    };
    doc.Populate(generate);
    return result;
}

// Reads a text as parse does, handing its events to handler (any of RapidJSON's handlers) instead
// of building a document: for a reader that wants a few values of a large text, or only to know
// that it reads. The text is in a buffer of the caller's, ended by a NUL, and its strings are
// decoded in place (RapidJSON's in-situ reading, which copies nothing): the buffer is changed.
template <unsigned Flags = rapidjson::kParseDefaultFlags, class Handler>
rapidjson::ParseResult readInPlace(char* text, Handler& handler) {
    rapidjson::InsituStringStream stream(text + detail::markLength(text));
    detail::Guard<Handler> guard(handler);
    // In place a string takes no room on the stack: only the nesting does.
    return detail::parseWithReader<Flags | rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(stream, guard,
                                                                                                         0);
}

// Parses a text held in a buffer of the caller's into doc as parse does, decoding its strings in
// place (RapidJSON's in-situ reading): nothing of it is copied, so the buffer, ended by a NUL, is
// changed and must outlive doc, whose strings point into it. look(chars, length) sees every name
// and string as read; false refuses the text.
template <unsigned Flags = rapidjson::kParseDefaultFlags, class Look>
rapidjson::ParseResult parseInPlace(rapidjson::Document& doc, char* text, Look look) {
    rapidjson::ParseResult result;
    auto generate = [text, look, &result](rapidjson::Document& target) {
        rapidjson::InsituStringStream stream(text + detail::markLength(text));
        detail::Guard<rapidjson::Document, Look> guard(target, look);
        result = detail::parseWithReader<Flags | rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag>(
            stream, guard, 0);
        return !result.IsError();
    };
    doc.Populate(generate);
    return result;
}

}  // namespace engine::json
