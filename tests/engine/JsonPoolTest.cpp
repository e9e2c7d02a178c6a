#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "engine/JsonPool.h"

namespace {

// A document's own pool starts with a small block and takes more as it grows, one value larger
// than a block getting a block of its size; what it holds reads back whole.
TEST(JsonPoolTest, ADocumentsPoolTakesSmallBlocksAsItGrows) {
    struct Case {
        const char* what;
        std::size_t stringBytes;
        std::size_t strings;
    };
    const Case cases[] = {
        {"one short string", 10, 1},
        {"strings filling several blocks", 100, 200},
        {"one string larger than a block", 3 * engine::json::kPoolChunk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rapidjson::Document doc;
        auto& pool = doc.GetAllocator();
        EXPECT_EQ(pool.Capacity(), 0u) << "nothing is taken before the first value";
        doc.SetArray();
        const std::string text(c.stringBytes, 's');
        for (std::size_t i = 0; i < c.strings; ++i) doc.PushBack(rapidjson::Value(text.c_str(), pool), pool);
        ASSERT_EQ(doc.Size(), c.strings);
        for (const auto& v : doc.GetArray()) EXPECT_EQ(std::string(v.GetString(), v.GetStringLength()), text);
        EXPECT_GE(pool.Capacity(), pool.Size());
        EXPECT_LT(pool.Capacity(), std::size_t{64} * 1024) << "no block of RapidJSON's 64 KiB";
        if (pool.Size() <= engine::json::kPoolChunk) {
            EXPECT_EQ(pool.Capacity(), engine::json::kPoolChunk);
        }
    }
}

// The C library's allocator holds nothing: every text buffer, writer and document shares one
// instead of allocating its own.
TEST(JsonPoolTest, BuffersShareTheAllocatorOfTheCLibrary) {
    rapidjson::StringBuffer first, second;
    first.Put('a');
    second.Put('b');
    EXPECT_EQ(&first.stack_.GetAllocator(), &second.stack_.GetAllocator());
    {
        rapidjson::StringBuffer moved(std::move(first));
        EXPECT_STREQ(moved.GetString(), "a");
    }
    rapidjson::StringBuffer third;
    rapidjson::Writer<rapidjson::StringBuffer> writer(third);
    writer.StartArray();
    writer.String("after a buffer that shared it went");
    writer.EndArray();
    EXPECT_STREQ(third.GetString(), R"(["after a buffer that shared it went"])");
    EXPECT_EQ(&third.stack_.GetAllocator(), &second.stack_.GetAllocator());
}

}  // namespace
