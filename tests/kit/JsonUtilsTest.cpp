/*
 * Checks the helpers that read, add, parse and print members of rapidjson values. The getters are
 * strict: a member that is missing or of another type gives the caller's default, with no
 * conversion. The adders append without looking for an earlier member of that name, while the
 * getters stop at the first one, so a repeated name keeps its old value for readers.
 */
#include "kit/JsonUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A parse failure is recorded but does not stop the test, so the getters would then run on a
// document without the expected members.
rapidjson::Document parsed(const char* text) {
    rapidjson::Document doc;
    EXPECT_TRUE(JsonUtils::parseFromString(doc, text)) << text;
    return doc;
}

TEST(JsonUtilsTest, GettersTakeOnlyTheExactType) {
    auto doc = parsed(R"({"i":7,"neg":-3,"f":5.0,"e":1e2,"s":"5","big":4294967296,"b":true,"n":null,
                         "dup":1,"dup":2,"nul":"ab\u0000cd"})");
    // Each member is read in three ways with defaults of -1, -1.0 and "def", so a default in a
    // column means the getter refused. For example 7 is no double, 5.0 is no int, and 4294967296
    // is 2^32, too big for an int. The string with a NUL inside comes back as "ab".
    struct {
        const char* name;
        int asInt;
        double asDouble;
        std::string asString;
    } cases[] = {
        {"i", 7, -1.0, "def"},        {"neg", -3, -1.0, "def"}, {"f", -1, 5.0, "def"},   {"e", -1, 100.0, "def"},
        {"s", -1, -1.0, "5"},         {"big", -1, -1.0, "def"}, {"b", -1, -1.0, "def"},  {"n", -1, -1.0, "def"},
        {"missing", -1, -1.0, "def"}, {"dup", 1, -1.0, "def"},  {"nul", -1, -1.0, "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonUtils::getInt(doc, c.name, -1), c.asInt) << c.name;
        EXPECT_EQ(JsonUtils::getDouble(doc, c.name, -1.0), c.asDouble) << c.name;
        EXPECT_EQ(JsonUtils::getString(doc, c.name, "def"), c.asString) << c.name;
    }
}

TEST(JsonUtilsTest, GettersOnNonObjectsGiveTheDefault) {
    // The array holds an object with "i", yet the getters do not look inside it.
    for (const char* text : {R"([{"i":1}])", "5", R"("i")", "null"}) {
        auto doc = parsed(text);
        EXPECT_EQ(JsonUtils::getInt(doc, "i", 42), 42) << text;
        EXPECT_EQ(JsonUtils::getString(doc, "i", "d"), "d") << text;
        EXPECT_EQ(JsonUtils::getDouble(doc, "i", 0.5), 0.5) << text;
    }
    const rapidjson::Value* none = nullptr;
    EXPECT_EQ(JsonUtils::getInt(none, "i", 3), 3);
    EXPECT_EQ(JsonUtils::getString(none, "i", "x"), "x");
}

TEST(JsonUtilsTest, AddersAppendCopiesInOrder) {
    rapidjson::Document doc;
    doc.SetObject();
    {
        std::string name = "text";
        std::string value = "a\"b";
        JsonUtils::addString(doc, doc, name.c_str(), value);
        // Overwriting the sources with text of equal length would show up in the output if the
        // document had kept pointers to them.
        name.assign("XXXX");
        value.assign("YYY");
    }
    JsonUtils::addInt(doc, doc, "int", -4);
    JsonUtils::addDouble(doc, doc, "double", 6.0);
    rapidjson::Value inner(rapidjson::kArrayType);
    // The array is built with the document's own allocator because addNode moves it in rather than
    // copying; the source is null afterwards.
    inner.PushBack(1, doc.GetAllocator());
    JsonUtils::addNode(doc, doc, "node", inner);
    EXPECT_TRUE(inner.IsNull());
    JsonUtils::addInt(doc, doc, "int", 9);
    EXPECT_EQ(JsonUtils::parseToString(doc), R"({"text":"a\"b","int":-4,"double":6.0,"node":[1],"int":9})");
    EXPECT_EQ(JsonUtils::getDouble(doc, "double", 0), 6.0) << "a double stays a double";
    EXPECT_EQ(JsonUtils::getInt(doc, "int", 0), -4) << "the first of two members counts";
}

TEST(JsonUtilsTest, ParseFromStringReportsFailure) {
    rapidjson::Document doc;
    EXPECT_FALSE(JsonUtils::parseFromString(doc, ""));
    EXPECT_FALSE(JsonUtils::parseFromString(doc, "{'a':1}"));
    EXPECT_TRUE(JsonUtils::parseFromString(doc, " {\"a\" : 1} "));
    EXPECT_EQ(JsonUtils::getInt(doc, "a", 0), 1);
}

}  // namespace
