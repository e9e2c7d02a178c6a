/*
 * Compares two ways of turning write events into JSON: a text sink that produces the bytes
 * directly, and a document sink whose result JsonLoader then writes. Most tests wrap their events
 * in a Write callback, run it once against each sink through textOf and documentTextOf, and expect
 * identical text. Others hand a whole value to the sink and compare it with the same value told
 * event by event. Completeness is checked alongside the bytes, since a sink can hold text that is
 * not one whole JSON value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kit/JsonLoader.h"
#include "kit/JsonSink.h"

namespace {

using Write = std::function<void(JsonSink&)>;

// One sequence of events with the exact text that both sinks must give for it.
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
    // The text is copied into a string of its own because the sink ends with this function.
    return std::string(out.text());
}

std::string documentTextOf(const Write& write) {
    rapidjson::Document doc;
    // The callback returns true to say that writing went well; populate then returns whether a
    // document was built from the events.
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
        // This value is above the largest signed 64-bit integer, so it needs the unsigned call;
        // integer could not carry it.
        o.unsignedInteger(std::numeric_limits<std::uint64_t>::max());
        o.integer(-1);
        o.endArray();
                },
                "[-9223372036854775808,9223372036854775807,18446744073709551615,-1]"},
        {"doubles",
         [](JsonSink& o) {
        o.startArray();
        // Doubles must stay recognisable as doubles: 200.0 keeps its fraction, negative zero keeps
        // its sign, and the smallest positive double does not turn into zero.
        for (double d : {200.0, -0.0, 5e-324}) o.number(d);
        o.endArray();
         },
         "[200.0,-0.0,5e-324]"},
        {"strings that need escapes and hold a NUL",
         [](JsonSink& o) {
        o.startObject();
        // The length is given because the key holds a NUL in its middle; taken as a plain C string
        // it would end after the k.
        o.key(std::string_view("k\0\"", 3));
        // Only the backslash and the control character 0x01 come out escaped. The slash, 0x7f and
        // the two UTF-8 bytes pass through unchanged.
        o.string("\\/\x01\x7f\xc3\xa9");
        o.flag("", false);
        o.endObject();
         },
         "{\"k\\u0000\\\"\":\"\\\\/\\u0001\x7f\xc3\xa9\",\"\":false}"},
        {"a value walked whole",
         [](JsonSink& o) {
        auto doc = JsonLoader::stringToJson(R"({"x":[1,-2,3.5,true,null,"s"],"y":{}})");
        o.value(*doc);
         },
         R"({"x":[1,-2,3.5,true,null,"s"],"y":{}})"},
        {"a key given no value is not written",
         [](JsonSink& o) {
        o.startObject();
        // The key is held back until a value follows. dropKey then reports whether one did: false
        // here, with the key left out of the text, and true for the next key, which the integer
        // caused to be written.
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

// Containers nested past the depth a document sink counts on itself, each holding a member or an
// element before and after the next one: every level ends with its own count.
TEST(JsonSinkTest, DeeplyNestedContainersKeepEachLevelsCount) {
    // 31, 32 and 33 sit on both sides of a power of two and 80 lies well past it, so both shallow
    // and deep levels are covered.
    for (int depth : {1, 31, 32, 33, 80}) {
        SCOPED_TRACE(depth);
        // Even levels are objects and odd ones arrays. Depth 2 gives
        // {"n":0,"in":[1,null,"after"],"after":true}. The entry added after the inner container
        // closes shows that the outer level's count was kept while the inner one was open.
        const Write write = [depth](JsonSink& o) {
            for (int i = 0; i < depth; ++i) {
                if (i % 2 == 0) {
                    o.startObject();
                    o.member("n", i);
                    o.key("in");
                } else {
                    o.startArray();
                    o.integer(i);
                }
            }
            o.null();
            for (int i = depth - 1; i >= 0; --i) {
                if (i % 2 == 0) {
                    o.flag("after", true);
                    o.endObject();
                } else {
                    o.string("after");
                    o.endArray();
                }
            }
        };
        // The expected text is built without a sink, so a mistake shared by both sinks would still
        // be noticed.
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += i % 2 == 0 ? R"({"n":)" + std::to_string(i) + R"(,"in":)" : "[" + std::to_string(i) + ",";
        text += "null";
        for (int i = depth - 1; i >= 0; --i) text += i % 2 == 0 ? R"(,"after":true})" : R"(,"after"])";
        EXPECT_EQ(textOf(write), text);
        EXPECT_EQ(documentTextOf(write), text);
    }
}

// What is not one whole JSON value leaves the text incomplete; the document, which can hold a
// number that is no finite double, is not built of anything else.
TEST(JsonSinkTest, WhatIsNoWholeJsonValueIsTold) {
    // The flag tells whether populate is still expected to succeed. It is true for the two
    // numbers, which a document can hold although JSON text cannot.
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
        JsonTextSink out;
        c.write(out);
        EXPECT_FALSE(out.complete());
        rapidjson::Document doc;
        EXPECT_EQ(JsonSink::populate(
                      doc,
                      [&](JsonSink& o) {
            c.write(o);
            // The callback claims success even for broken events, so a false result must come from
            // populate noticing that the events do not form one whole value.
            return true;
                      }),
                  c.documentBuilds);
    }
}

// A whole value handed to a sink gives the bytes, and the completeness, of its events told one by
// one, whichever way the sink takes it: a refused number inside it leaves the rest written.
void tellEvents(const rapidjson::Value& v, JsonSink& o) {
    if (v.IsObject()) {
        o.startObject();
        for (auto& m : v.GetObject()) {
            // The length is passed along with the pointer, so names and strings that contain a NUL
            // are told in full.
            o.key({m.name.GetString(), m.name.GetStringLength()});
            tellEvents(m.value, o);
        }
        o.endObject();
    } else if (v.IsArray()) {
        o.startArray();
        for (auto& e : v.GetArray()) tellEvents(e, o);
        o.endArray();
    } else if (v.IsString()) {
        o.string({v.GetString(), v.GetStringLength()});
    } else if (v.IsBool()) {
        o.boolean(v.GetBool());
    } else if (v.IsNull()) {
        o.null();
    } else if (v.IsDouble()) {
        o.number(v.GetDouble());
    } else if (v.IsUint64() && !v.IsInt64()) {
        // Unsigned is chosen only for values that do not fit a signed 64-bit integer. 4294967296
        // therefore goes through integer, and 18446744073709551615 through unsignedInteger.
        o.unsignedInteger(v.GetUint64());
    } else {
        o.integer(v.GetInt64());
    }
}

TEST(JsonSinkTest, AWholeValueIsWrittenAsItsEventsAre) {
    struct Value {
        const char* name;
        const char* json;
        bool refusedNumber;
    };
    const Value cases[] = {
        {"integers of every width",
         R"([0,-1,2147483647,2147483648,4294967296,-9223372036854775808,18446744073709551615])", false},
        {"doubles and strings", R"({"d":[0.5,-0.0,1e300],"s":"a\"\u0001","":{}})", false},
        {"nested containers", R"([[{"a":[[]]}],{},[],null,true,false])", false},
        {"a number that is no finite double, then more", R"({"a":[1,2],"n":0,"b":{"c":"d"}})", true},
    };
    for (const Value& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = JsonLoader::stringToJson(c.json);
        ASSERT_TRUE(doc);
        // JSON text has no way to write this number, so it is put into the document after parsing,
        // in place of the 0.
        if (c.refusedNumber) (*doc)["n"].SetDouble(std::nan(""));
        JsonTextSink whole;
        whole.startArray();
        whole.value(*doc);
        // The value is written twice inside an array, so the comma between the two and the sink's
        // state after a whole value are checked as well.
        whole.value(*doc);
        whole.endArray();
        JsonTextSink events;
        events.startArray();
        tellEvents(*doc, events);
        tellEvents(*doc, events);
        events.endArray();
        // The bytes must match even when a number was refused, because the members after it are
        // still written.
        EXPECT_EQ(whole.text(), events.text());
        EXPECT_EQ(whole.complete(), !c.refusedNumber);
        EXPECT_EQ(events.complete(), !c.refusedNumber);
        if (!c.refusedNumber) {
            // This works because the case texts are already in the writer's compact form.
            EXPECT_EQ(whole.text(), "[" + std::string(c.json) + "," + std::string(c.json) + "]");
        }
    }
}

// Values a writer builds in the sink's scratch memory stay whole while later ones take more of it
// than the sink holds: small ones, strings past the first bytes and past a block, many members.
TEST(JsonSinkTest, ValuesBuiltInTheScratchMemoryWriteWhole) {
    const std::size_t sizes[] = {0, 3, 900, 1100, 5000, 70000};
    JsonTextSink out;
    std::string expected = "[";
    // These values can point into the sink's scratch memory. The sink is declared first and so is
    // destroyed last, which keeps that memory alive for as long as they are used.
    std::vector<rapidjson::Value> built;
    for (std::size_t size : sizes) {
        rapidjson::Value value(rapidjson::kObjectType);
        const std::string text(size, 'x');
        value.AddMember("text", rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(size), out.scratch()),
                        out.scratch());
        // AddMember does not look for an existing name, so n is repeated on purpose here and each
        // copy is written. Size 3 gives {"text":"xxx","n":0,"n":1,"n":2}; size 900 gives 27 such
        // members, since 900 % 97 is 27.
        for (int i = 0; i < static_cast<int>(size % 97); ++i) value.AddMember("n", i, out.scratch());
        std::string members = "{\"text\":\"" + text + "\"";
        for (int i = 0; i < static_cast<int>(size % 97); ++i) members += ",\"n\":" + std::to_string(i);
        members += "}";
        // The comma depends on built still being empty for the first value, so this line must run
        // before the push_back.
        expected += (built.empty() ? "" : ",") + members;
        built.push_back(std::move(value));
    }
    expected += "]";
    out.startArray();
    // Writing starts only after the last value is built, so damage done to an early value by later
    // allocations would show up in the text.
    for (const rapidjson::Value& value : built) out.value(value);
    out.endArray();
    EXPECT_TRUE(out.complete());
    EXPECT_EQ(out.text(), expected);
}

// Strings and keys of every byte, alone, among plain text, escaped and not, empty, at the root and
// inside containers: the text sink writes them as the document's writer does.
TEST(JsonSinkTest, StringsOfEveryByteWriteAsTheDocumentsWriterWritesThem) {
    // Besides plain and empty texts, the list holds valid UTF-8, two bytes that are not valid
    // UTF-8, and a long string. The loop adds each of the 256 byte values twice, alone and between
    // plain letters, for 517 texts in total.
    std::vector<std::string> texts = {"", "plain", "caf\xc3\xa9", "\xff\xfe", std::string(300, 'k')};
    for (int c = 0; c < 256; ++c) {
        texts.emplace_back(1, static_cast<char>(c));
        texts.push_back("ab" + std::string(1, static_cast<char>(c)) + "cd");
    }
    for (const std::string& text : texts) {
        // PrintToString escapes unprintable bytes, which keeps the trace readable for every text.
        SCOPED_TRACE(testing::PrintToString(text));
        const Write write = [&](JsonSink& o) {
            o.startObject();
            o.key(text);
            o.string(text);
            o.key("list");
            o.startArray();
            o.string(text);
            o.string("between");
            o.string(text);
            o.endArray();
            o.endObject();
        };
        EXPECT_EQ(textOf(write), documentTextOf(write));
        // At the root there is no container around the string, so no separator handling is
        // involved.
        EXPECT_EQ(textOf([&](JsonSink& o) { o.string(text); }), documentTextOf([&](JsonSink& o) { o.string(text); }));
        // The same strings inside a whole value.
        rapidjson::Document doc;
        JsonSink::populate(doc, [&](JsonSink& o) {
            write(o);
            return true;
        });
        JsonTextSink whole;
        whole.value(doc);
        EXPECT_TRUE(whole.complete());
        // Here the sink takes the finished document as one value, so the same strings are also
        // checked along that route.
        EXPECT_EQ(whole.text(), JsonLoader::jsonToStr(doc));
    }
}

}  // namespace
