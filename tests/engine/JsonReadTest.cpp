#include <gtest/gtest.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "engine/JsonRead.h"

namespace {

std::string nested(std::size_t depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string written(const rapidjson::Value& value)
{
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    if (!value.Accept(writer)) return "<not written>";
    return out.GetString();
}

// Whatever is read writes back: what the writer would refuse or could not walk is refused at the
// reading.
TEST(JsonReadTest, WhatIsReadWritesBackAndTheRestIsRefused)
{
    struct Case {
        const char* name;
        std::string text;
        bool read;
    };
    const std::string hugeMantissa = "1" + std::string(199, '7') + "e222";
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

TEST(JsonReadTest, ARefusalKeepsTheDocumentAndTellsWhereReadingStopped)
{
    rapidjson::Document doc;
    ASSERT_TRUE(engine::json::parse(doc, R"({"kept":1})"));
    // RapidJSON reads this as infinity without an error of its own.
    const std::string text = R"({"a":1,"b":1)" + std::string(199, '7') + "e222}";
    const rapidjson::ParseResult refused = engine::json::parse(doc, text);
    ASSERT_TRUE(refused.IsError());
    EXPECT_EQ(refused.Code(), rapidjson::kParseErrorTermination);
    EXPECT_EQ(refused.Offset(), text.find("1777")) << "at the number refused";
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["kept"].GetInt(), 1);

    const rapidjson::ParseResult broken = engine::json::parse(doc, "[1,");
    EXPECT_TRUE(broken.IsError());
    EXPECT_NE(broken.Code(), rapidjson::kParseErrorTermination);
    EXPECT_EQ(doc["kept"].GetInt(), 1);
}

TEST(JsonReadTest, ReadsTheWholeViewAndTheCallersFlags)
{
    rapidjson::Document doc;
    // The view ends before the text does.
    const std::string text = R"([1,2]garbage)";
    EXPECT_TRUE(engine::json::parse(doc, std::string_view(text).substr(0, 5)));
    EXPECT_FALSE(engine::json::parse(doc, text));
    const std::string badUtf8 = "[\"\xff\"]";
    EXPECT_TRUE(engine::json::parse(doc, badUtf8)) << "as Document::Parse reads by default";
    EXPECT_FALSE(engine::json::parse<rapidjson::kParseValidateEncodingFlag>(doc, badUtf8));
}

}  // namespace
