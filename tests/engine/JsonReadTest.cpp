#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "engine/JsonRead.h"

namespace {

// With the default inner, a depth of 2 gives [[1]]: the depth counts the arrays alone, and the
// number inside adds no level.
std::string nested(std::size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Accept returns false when the writer refuses something, such as an infinite double. The marker
// returned then is not JSON, so it can't be mistaken for a value that was written.
std::string written(const rapidjson::Value& value) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    if (!value.Accept(writer)) return "<not written>";
    return out.GetString();
}

// Whatever is read writes back: what the writer would refuse or could not walk is refused at the
// reading.
TEST(JsonReadTest, WhatIsReadWritesBackAndTheRestIsRefused) {
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    // A 1 and 199 sevens are about 1.8e199; with e222 that makes about 1.8e421, far past the
    // 1.8e308 or so that a double holds.
    const std::string hugeMantissa = "1" + std::string(199, '7') + "e222";
    // The rows at the limit take their depth from kMaxDepth, so they follow it when it changes.
    // The million levels must come back as an error, not as an exhausted stack.
    const std::vector<Case> cases = {
        {"an object", R"({"a":[1,2.5,"x",null,true]})", true},
        {"the largest double", "1.7976931348623157e308", true},
        {"the smallest subnormal", "5e-324", true},
        {"past the range (rounds to zero, still finite)", "1e-400", true},
        {"past a double's range", "1e309", false},
        {"below a double's range", "-1e309", false},
        {"a 200-digit mantissa with e222", hugeMantissa, false},
        {"deep inside an object", R"({"a":{"b":[1e999]}})", false},
        {"nesting at the limit", nested(engine::json::kMaxDepth), true},
        {"nesting past the limit", nested(engine::json::kMaxDepth + 1), false},
        {"objects past the limit", std::string(engine::json::kMaxDepth + 1, '{'), false},
        {"a million levels", nested(1'000'000), false},
        {"not JSON", "{nope}", false},
        {"NaN is not JSON", "NaN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document is null, so finding it null after a refusal shows that nothing half-read
        // got into it.
        rapidjson::Document doc;
        const rapidjson::ParseResult result = engine::json::parse(doc, c.text);
        EXPECT_EQ(!result.IsError(), c.read);
        if (c.read) {
            EXPECT_NE(written(doc), "<not written>");
        } else {
            EXPECT_TRUE(doc.IsNull()) << "a refused text leaves the document as it was";
        }
    }
}

// Starts from a document that holds a value, since an empty one could not tell "kept" from
// "cleared".
TEST(JsonReadTest, ARefusalKeepsTheDocumentAndTellsWhereReadingStopped) {
    rapidjson::Document doc;
    // A ParseResult converts to true when there is no error.
    ASSERT_TRUE(engine::json::parse(doc, R"({"kept":1})"));
    // RapidJSON reads this as infinity without an error of its own.
    const std::string text = R"({"a":1,"b":1)" + std::string(199, '7') + "e222}";
    const rapidjson::ParseResult refused = engine::json::parse(doc, text);
    ASSERT_TRUE(refused.IsError());
    // RapidJSON gives this code when a handler stops the reading, so it sets a refused value apart
    // from a syntax error such as the unfinished array below.
    EXPECT_EQ(refused.Code(), rapidjson::kParseErrorTermination);
    // The number of b starts at offset 11, so the refusal points at its first digit and not at its
    // end.
    EXPECT_EQ(refused.Offset(), text.find("1777")) << "at the number refused";
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["kept"].GetInt(), 1);

    const rapidjson::ParseResult broken = engine::json::parse(doc, "[1,");
    EXPECT_TRUE(broken.IsError());
    EXPECT_NE(broken.Code(), rapidjson::kParseErrorTermination);
    EXPECT_EQ(doc["kept"].GetInt(), 1);
}

TEST(JsonReadTest, ReadsTheWholeViewAndTheCallersFlags) {
    rapidjson::Document doc;
    // The view ends before the text does.
    const std::string text = R"([1,2]garbage)";
    // The first five characters are exactly [1,2]; a reader that ran on past the view would meet
    // the garbage and fail.
    EXPECT_TRUE(engine::json::parse(doc, std::string_view(text).substr(0, 5)));
    EXPECT_FALSE(engine::json::parse(doc, text));
    // The byte 0xFF never occurs in UTF-8, so the two calls below differ only in whether the
    // caller's flag reaches the reader.
    const std::string badUtf8 = "[\"\xff\"]";
    EXPECT_TRUE(engine::json::parse(doc, badUtf8)) << "as Document::Parse reads by default";
    EXPECT_FALSE(engine::json::parse<rapidjson::kParseValidateEncodingFlag>(doc, badUtf8));
}

// Reading in place, to a document or to a handler of events, and reading a text where it lies to a
// handler take exactly the texts parse takes, byte order mark and all, and see the same values.
TEST(JsonReadTest, InPlaceReadersTakeWhatParseTakes) {
    struct Counter {
        int values = 0;
        bool Null() { return ++values; }
        bool Bool(bool) { return ++values; }
        bool Int(int) { return ++values; }
        bool Uint(unsigned) { return ++values; }
        bool Int64(std::int64_t) { return ++values; }
        bool Uint64(std::uint64_t) { return ++values; }
        bool Double(double) { return ++values; }
        bool RawNumber(const char*, rapidjson::SizeType, bool) { return ++values; }
        bool String(const char*, rapidjson::SizeType, bool) { return ++values; }
        bool Key(const char*, rapidjson::SizeType, bool) { return true; }
        bool StartObject() { return true; }
        bool EndObject(rapidjson::SizeType) { return true; }
        bool StartArray() { return true; }
        bool EndArray(rapidjson::SizeType) { return true; }
    };
    const std::vector<std::string> texts = {
        R"({"a":[1,2.5,"x\"y\u00e9",null,true],"b":{}})",
        "\xEF\xBB\xBF[1]",
        "\xEF\xBB[1]",
        "\xEF[1]",
        "\xEF\xBB\xBF\xEF\xBB\xBF[1]",
        // The stream passes over each byte of the mark that is there, in order, whether or not the
        // bytes before it were.
        "\xBB[1]",
        "\xBF[1]",
        "\xEF\xBF[1]",
        "\xBB\xBF[1]",
        "\xBF\xBB[1]",
        nested(engine::json::kMaxDepth),
        nested(engine::json::kMaxDepth + 1),
        "[1e309]",
        "{nope}",
        std::string("[1]\0[", 5),
        " \t\r\n\"text\" ",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        rapidjson::Document parsed, inPlace;
        bool read = !engine::json::parse(parsed, text).IsError();
        std::string buffer = text;
        int looked = 0;
        auto look = [&looked](const char*, rapidjson::SizeType) { return ++looked > 0; };
        EXPECT_EQ(!engine::json::parseInPlace(inPlace, buffer.data(), look).IsError(), read);
        if (read) {
            EXPECT_EQ(written(inPlace), written(parsed));
        }
        buffer = text;
        Counter counter;
        EXPECT_EQ(!engine::json::readInPlace(buffer.data(), counter).IsError(), read);
        // Read where it lies, to a handler, the text stays as it was.
        Counter fromView;
        EXPECT_EQ(!engine::json::read(text, fromView).IsError(), read);
        EXPECT_EQ(fromView.values, counter.values);
    }
    // The look sees every name and string, and can refuse the text.
    std::string buffer = R"({"k":["v","w"]})";
    std::vector<std::string> seen;
    rapidjson::Document doc;
    EXPECT_TRUE(engine::json::parseInPlace(doc, buffer.data(), [&seen](const char* s, rapidjson::SizeType n) {
        seen.emplace_back(s, n);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"k", "v", "w"}));
    buffer = R"(["ok","no"])";
    EXPECT_TRUE(engine::json::parseInPlace(doc, buffer.data(), [](const char* s, rapidjson::SizeType) {
                    return std::string_view(s) != "no";
                }).IsError());
}

}  // namespace

namespace {

// Reads one after another on a thread share a reader; a text read from a handler while another is
// read, and a long one, get their own, and each reads exactly as a reader of its own would.
TEST(JsonReadTest, ReadsInsideReadsAndLongTextsReadAsAlone) {
    // Reads a second text whenever the first tells a string.
    struct Inner : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Inner> {
        std::string inner;
        std::vector<std::string> seen;
        bool String(const char* s, rapidjson::SizeType n, bool) {
            seen.emplace_back(s, n);
            rapidjson::Document doc;
            if (engine::json::parse(doc, inner).IsError()) return false;
            seen.push_back(written(doc));
            return true;
        }
    };
    const std::string longString(100 * 1024, 'l');
    struct Case {
        const char* what;
        std::string outer;
        std::string inner;
        bool read;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"a read inside a read",
         R"(["a","b"])",
         R"({"x":[1,"y"]})",
         true,
         {"a", R"({"x":[1,"y"]})", "b", R"({"x":[1,"y"]})"}},
        {"a long inner text", R"(["a"])", "[\"" + longString + "\"]", true, {"a", "[\"" + longString + "\"]"}},
        {"a long outer text", "[\"" + longString + "\"]", "[2]", true, {longString, "[2]"}},
        {"an inner text refused", R"(["a","b"])", "[1e999]", false, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inner handler;
        handler.inner = c.inner;
        const bool read = !engine::json::read(c.outer, handler).IsError();
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(handler.seen, c.seen);
        // The shared reader reads on as before.
        rapidjson::Document after;
        ASSERT_FALSE(engine::json::parse(after, R"({"after":"the case"})").IsError());
        EXPECT_EQ(written(after), R"({"after":"the case"})");
    }
}

}  // namespace
