#include <gmock/gmock.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public FilesTest {
protected:
    Settings& s = Settings::instance();
};

TEST_F(SettingsTest, ValuesSurviveARestartOnlyAfterAFlush) {
    s.setBool("GameMusicConfig_MusicSwitch", true);
    s.setInt("employ_count_1", 42);
    s.setString("first_game", "no");
    ASSERT_TRUE(s.flush());
    s.setInt("employ_count_1", 43);
    s.setString("unflushed", "lost");
    EXPECT_EQ(s.value("employ_count_1"), "43");
    EXPECT_EQ(s.flushedValue("employ_count_1"), "42");
    EXPECT_EQ(s.flushCount(), 1u);

    test::restartSettings();
    EXPECT_TRUE(s.getBool("GameMusicConfig_MusicSwitch"));
    EXPECT_EQ(s.getInt("employ_count_1"), 42);
    EXPECT_EQ(s.getString("first_game"), "no");
    EXPECT_EQ(s.value("unflushed"), std::nullopt);
    EXPECT_EQ(s.getString("unflushed", "default"), "default");
}

TEST_F(SettingsTest, AValueOfTheWrongTypeGivesTheDefault) {
    struct Case {
        const char* stored;
        bool asBool;
        int asInt;
    };
    const Case cases[] = {
        {"true", true, -1},   {"false", false, -1}, {"12", false, 12},          {"-7", false, -7},  {"1", false, 1},
        {"12abc", false, -1}, {"", false, -1},      {"99999999999", false, -1}, {"1.5", false, -1}, {" 3", false, -1},
    };
    for (const auto& c : cases) {
        s.setString("k", c.stored);
        EXPECT_EQ(s.getBool("k", false), c.asBool) << c.stored;
        EXPECT_EQ(s.getInt("k", -1), c.asInt) << c.stored;
    }
    EXPECT_TRUE(s.getBool("missing", true));
    EXPECT_EQ(s.getInt("missing", 5), 5);
}

TEST_F(SettingsTest, ABrokenFileIsKeptAsBadAndTheGameStartsOnDefaults) {
    const std::string path = writable + "settings.json";
    // Nested deeper than any call stack holds: read without recursion, and refused.
    const std::string deep = "{\"a\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    for (const std::string& broken : {std::string("{\"a\": "), std::string("[\"not\", \"an object\"]"),
                                      std::string("{\"n\": 5}"), deep, std::string("{\"a\": {\"b\": \"c\"}}"),
                                      std::string("{\"a\": \"1\"} {}"), std::string("\"a\""), std::string()}) {
        put(path, broken);
        test::restartSettings();
        test::LogCapture capture;
        SCOPED_TRACE(broken.substr(0, 40));
        EXPECT_EQ(s.getInt("a", 9), 9);
        EXPECT_TRUE(capture.contains("broken"));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(slurp(path + ".bad"), broken);
    }
    s.setInt("a", 1);
    ASSERT_TRUE(s.flush());
    test::restartSettings();
    EXPECT_EQ(s.getInt("a"), 1);
}

TEST_F(SettingsTest, AFailedFlushReportsFalseAndKeepsTheLastGoodFile) {
    s.setString("q_u_t", "one");
    ASSERT_TRUE(s.flush());
    s.setString("q_u_t", "two");
    test::failNext("write", "settings.json");
    {
        test::LogCapture capture;
        EXPECT_FALSE(s.flush());
        EXPECT_TRUE(capture.contains("flush"));
    }
    EXPECT_EQ(s.flushedValue("q_u_t"), "one");
    test::restartSettings();
    EXPECT_EQ(s.getString("q_u_t"), "one");
}

// Written by another program: a byte order mark, spaces, a name given twice (the last one holds) and
// what follows a NUL are read as before.
TEST_F(SettingsTest, AFileWrittenElsewhereReadsAsItsLastValues) {
    const std::string text = "\xEF\xBB\xBF { \"a\" : \"1\", \"b\": \"\\u00e9\", \"a\": \"2\" }\n";
    put(writable + "settings.json", text + std::string(1, '\0') + "{\"junk\": \"1\"}");
    test::restartSettings();
    EXPECT_EQ(s.getInt("a"), 2);
    EXPECT_EQ(s.getString("b"), "\xC3\xA9");
    EXPECT_EQ(s.value("junk"), std::nullopt);
}

TEST_F(SettingsTest, TextsWithQuotesAndNonAsciiRoundTrip) {
    const std::string tricky = "say \"hi\"\n\\ 中文 ✓";
    s.setString("k", tricky);
    ASSERT_TRUE(s.flush());
    test::restartSettings();
    EXPECT_EQ(s.getString("k"), tricky);
}

}  // namespace
