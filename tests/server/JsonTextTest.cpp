#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "server/Records.h"

using namespace wareloft::server;

namespace {

std::string written(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Replies carry stored text as the document writer would have written it, so the escaper must
// agree with it on every byte, wherever the byte falls among the ones read together.
TEST(JsonText, EveryByteAtEveryPlaceIsWrittenAsTheDocumentWriterWritesIt) {
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t before = 0; before < 40; ++before) {
            // Built piece by piece: GCC 12 at -O3 takes a chain of + for overlapping copies (-Wrestrict).
            std::string text(before, 'x');
            text += static_cast<char>(byte);
            text.append(before % 19, 'y');
            text += static_cast<char>(byte);
            std::string out = "[", expected = "[";
            appendJsonString(out, text);
            expected += written(text);
            ASSERT_EQ(out, expected) << "byte " << byte << " after " << before;
        }
    }
    for (const std::string& text : {std::string(), std::string(1, '\0'), std::string("\"\\\"\\", 4),
                                    std::string(100, '"'), std::string(33, '\x1f'), std::string(70, 'q')}) {
        std::string out;
        appendJsonString(out, text);
        EXPECT_EQ(out, written(text));
    }
}

TEST(JsonText, AStoredSaveReadsInItsOwnFormAndInTheBareTextOfOlderServers) {
    for (const std::string& save : {std::string("{}"), std::string(" \t{\"a\":\"q\\\"\\\\/\"}\r\n"),
                                    std::string("\xEF\xBB\xBF{\"b\":1}"), std::string("{\"n\":\"caf\xC3\xA9\"}")}) {
        std::string fromNew, fromOld;
        appendStoredSave(fromNew, storedSave(save));
        appendStoredSave(fromOld, save);
        EXPECT_EQ(fromNew, written(save)) << save;
        EXPECT_EQ(fromOld, written(save)) << save;
    }
}
