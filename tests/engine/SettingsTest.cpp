/*
 * Checks that settings held in memory reach settings.json at a flush and come back from it after a
 * restart. Values are stored as text, and the typed getters read that text or fall back to a
 * default. test::restartSettings stands for a new run of the game: what was set but not flushed is
 * lost, and the file is read again. Several tests write the file by hand before a restart, to see
 * how odd or broken content is taken.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public FilesTest {
protected:
    // The same instance serves before and after a restart, so this reference stays good throughout
    // a test.
    Settings& s = Settings::instance();
};

TEST_F(SettingsTest, ValuesSurviveARestartOnlyAfterAFlush) {
    s.setBool("GameMusicConfig_MusicSwitch", true);
    s.setInt("employ_count_1", 42);
    s.setString("first_game", "no");
    ASSERT_TRUE(s.flush());
    s.setInt("employ_count_1", 43);
    s.setString("unflushed", "lost");
    // Two layers are visible here: value gives the newest text, 43, and flushedValue the one last
    // written, 42. The restart below goes back to 42.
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
    // A number must fill the whole text and fit an int: "12abc", "1.5", " 3", the empty text and
    // 99999999999 all give the default -1. A bool is the word itself, so "1" is not true; as the
    // default is false, the false rows look the same whether read or refused.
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
    // The file must be one flat object whose values are strings. A number as a value, a nested
    // object, a second object after the first, a bare string and an empty file each count as
    // broken, just as a cut text does.
    for (const std::string& broken : {std::string("{\"a\": "), std::string("[\"not\", \"an object\"]"),
                                      std::string("{\"n\": 5}"), deep, std::string("{\"a\": {\"b\": \"c\"}}"),
                                      std::string("{\"a\": \"1\"} {}"), std::string("\"a\""), std::string()}) {
        put(path, broken);
        test::restartSettings();
        // The capture begins after the restart and still sees the message, because the file is
        // read at the first get and not by the restart.
        test::LogCapture capture;
        SCOPED_TRACE(broken.substr(0, 40));
        EXPECT_EQ(s.getInt("a", 9), 9);
        EXPECT_TRUE(capture.contains("broken"));
        EXPECT_FALSE(fs::exists(path));
        // The bytes are kept exactly, and each round's broken file takes the place of the one
        // before under the same name.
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
    // Makes the write of the next flush fail, so that "two" stays in memory while the file and
    // flushedValue still say "one".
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
    // The NUL is added as a string of length 1, since one inside a literal would end the text
    // there and the junk would never reach the file.
    put(writable + "settings.json", text + std::string(1, '\0') + "{\"junk\": \"1\"}");
    test::restartSettings();
    EXPECT_EQ(s.getInt("a"), 2);
    EXPECT_EQ(s.getString("b"), "\xC3\xA9");
    EXPECT_EQ(s.value("junk"), std::nullopt);
}

TEST_F(SettingsTest, TextsWithQuotesAndNonAsciiRoundTrip) {
    // The quotes, the newline and the backslash need escaping in JSON, and the rest is UTF-8 of
    // several bytes per character.
    const std::string tricky = "say \"hi\"\n\\ 中文 ✓";
    s.setString("k", tricky);
    ASSERT_TRUE(s.flush());
    test::restartSettings();
    EXPECT_EQ(s.getString("k"), tricky);
}

// A caller that puts the file back as it was after each run (a fuzz target's files in memory) gets
// the values back as the file held them when the base was kept: those set, flushed or removed since
// go, the unflushed ones the base was kept over are not in it, and a restart forgets the base.
TEST_F(SettingsTest, RestoringTheBaseBringsBackTheFileAsItWasKept) {
    const std::string file = writable + "settings.json";
    s.setString("a", "first a, longer than a short text's own room");
    s.setString("b", "b");
    s.setString("c", "c");
    ASSERT_TRUE(s.flush());
    s.setString("unflushed", "not in the file");
    const std::string kept = slurp(file);
    s.keepAsBase();
    // Several rounds show that restoring does not use the base up: each round changes the same
    // values again and gets the same ones back.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        s.remove("b");
        s.setString("c", "changed");
        s.setString("d", "new");
        ASSERT_TRUE(s.flush());
        put(file, kept);
        s.restoreBase();
        EXPECT_EQ(s.value("a"), "first a, longer than a short text's own room");
        EXPECT_EQ(s.value("b"), "b");
        EXPECT_EQ(s.value("c"), "c");
        EXPECT_EQ(s.flushedValue("c"), "c");
        EXPECT_EQ(s.value("d"), std::nullopt);
        EXPECT_EQ(s.value("unflushed"), std::nullopt);
        // The count starts afresh as well, although there was a flush in this very round.
        EXPECT_EQ(s.flushCount(), 0u);
    }
    test::restartSettings();
    s.setString("e", "e");
    ASSERT_TRUE(s.flush());
    // With no base left this reads the file, which now holds "e" from the flush just above.
    s.restoreBase();
    EXPECT_EQ(s.value("e"), "e") << "no base after a restart: the file is read as it is";
}

}  // namespace
