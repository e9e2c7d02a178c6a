/*
 * Feeds the same sequence of write calls to two receivers and checks that both give one expected
 * text. A Write takes the base JsonSink, so one lambda can drive a JsonTextSink directly and,
 * through JsonSink::populate, a rapidjson document that JsonLoader then prints. The first test
 * compares both texts for well-formed values. The second stops midway or writes odd numbers, and
 * looks only at what complete() and populate report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "kit/JsonLoader.h"
#include "kit/JsonSink.h"

namespace {

using Write = std::function<void(JsonSink&)>;

// The write function runs twice for a row, once for each receiver, so it must carry no state from
// one run to the next.
struct Case {
    const char* name;
    Write write;
    const char* text;
};

// The text sink's bytes, and the text of the document built from the same events.
std::string textOf(const Write& write) {
    JsonTextSink out;
    write(out);
    EXPECT_TRUE(out.complete());
    return std::string(out.text());
}

std::string documentTextOf(const Write& write) {
    rapidjson::Document doc;
    // The callback's true is not enough for success: populate still returns false when the events
    // make no whole value, as the second test shows.
    EXPECT_TRUE(JsonSink::populate(doc, [&](JsonSink& out) {
        write(out);
        return true;
    }));
    return JsonLoader::jsonToStr(doc);
}

TEST(JsonSinkTest, TheTextIsTheTextOfTheDocumentOfTheSameValues) {
    const Case cases[] =
        {
            {"an empty object",
             [](JsonSink& o) {
        o.startObject();
        o.endObject();
             },
             "{}"},
            {"nested containers",
             [](JsonSink& o) {
        o.startArray();
        o.startObject();
        o.key("a");
        o.startArray();
        o.endArray();
        o.endObject();
        o.null();
        o.endArray();
             },
             R"([{"a":[]},null])"},
               {"the integers' ends",
                [](JsonSink& o) {
        o.startArray();
        o.integer(std::numeric_limits<std::int64_t>::min());
        o.integer(std::numeric_limits<std::int64_t>::max());
        // This value is above the largest int64, so it needs the unsigned call; integer() could
        // not carry it.
        o.unsignedInteger(std::numeric_limits<std::uint64_t>::max());
        o.integer(-1);
        o.endArray();
                },
                "[-9223372036854775808,9223372036854775807,18446744073709551615,-1]"},
        {"doubles",
         [](JsonSink& o) {
        o.startArray();
        // 200.0 keeps its fraction so that it reads back as a double, -0.0 keeps its sign, and
        // 5e-324 is the smallest positive double.
        for (double d : {200.0, -0.0, 5e-324}) o.number(d);
        o.endArray();
         },
         "[200.0,-0.0,5e-324]"},
        {"strings that need escapes and hold a NUL",
         [](JsonSink& o) {
        o.startObject();
        // The length is given because a plain literal would end at the NUL and lose the quote
        // after it.
        o.key(std::string_view("k\0\"", 3));
        // Only the backslash and the 0x01 come out escaped; the slash, 0x7f and the two UTF-8
        // bytes pass unchanged.
        o.string("\\/\x01\x7f\xc3\xa9");
        o.flag("", false);
        o.endObject();
         },
         "{\"k\\u0000\\\"\":\"\\\\/\\u0001\x7f\xc3\xa9\",\"\":false}"},
        {"a value walked whole",
         [](JsonSink& o) {
        // This source document dies when the lambda returns, before the built document is printed,
        // so the result must not point into it.
        auto doc = JsonLoader::stringToJson(R"({"x":[1,-2,3.5,true,null,"s"],"y":{}})");
        o.value(*doc);
         },
         R"({"x":[1,-2,3.5,true,null,"s"],"y":{}})"},
        {"a key given no value is not written",
         [](JsonSink& o) {
        o.startObject();
        // The key is held back until a value follows. dropKey then tells whether one did: false
        // for "gone", which leaves no trace, and true for "kept".
        o.keyIfWritten("gone");
        EXPECT_FALSE(o.dropKey());
        o.keyIfWritten("kept");
        o.integer(1);
        EXPECT_TRUE(o.dropKey());
        o.endObject();
         },
         R"({"kept":1})"},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.write), c.text);
        EXPECT_EQ(documentTextOf(c.write), c.text);
    }
}

// What is not one whole JSON value leaves the text incomplete; the document, which can hold a
// number that is no finite double, is not built of anything else.
TEST(JsonSinkTest, WhatIsNoWholeJsonValueIsTold) {
    struct Broken {
        const char* name;
        Write write;
        bool documentBuilds;
    };
    const Broken cases[] =
        {
            {"not a number", [](JsonSink& o) { o.number(std::nan("")); }, true},
            {"an infinity", [](JsonSink& o) { o.number(std::numeric_limits<double>::infinity()); }, true},
            {"an object left open",
             [](JsonSink& o) {
        o.startObject();
        o.member("a", 1);
             },
             false},
            {"a key without its value",
             [](JsonSink& o) {
        o.startObject();
        o.key("a");
             },
             false},
                 {"nothing", [](JsonSink&) {}, false},
                 };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // Sink and document are new for each row, so an unfinished value cannot spill into the
        // next.
        JsonTextSink out;
        c.write(out);
        EXPECT_FALSE(out.complete());
        rapidjson::Document doc;
        EXPECT_EQ(JsonSink::populate(
                      doc,
                      [&](JsonSink& o) {
            c.write(o);
            return true;
                      }),
                  c.documentBuilds);
    }
}

}  // namespace
