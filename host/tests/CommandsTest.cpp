/*
 * Checks how a line is split by host::parseLine and carried out by host::runCommand, with string
 * streams standing in for the host's output. One test uses the parser alone, one registers a
 * command and runs it, and the last counts the frames that wait makes the engine run. The frame
 * count belongs to the engine and not to the test, so that test resets the engine before and
 * after.
 */
#include <gmock/gmock.h>

#include <sstream>

#include "engine/TestHooks.h"
#include "host/Commands.h"

using ::testing::ElementsAre;

namespace {

TEST(HostCommands, LinesSplitIntoNameWordsAndRawRest) {
    struct Case {
        const char* line;
        bool command;
        const char* name;
        std::vector<std::string> args;
        const char* restFrom1;
    };
    // The java case cuts the JSON at its blanks for args, while restFrom(1) gives the text after
    // the first word with its inner double spaces kept and the blank at the end dropped.
    const Case cases[] = {
        {"", false, "", {}, ""},
        {"   \t", false, "", {}, ""},
        {"# a comment", false, "", {}, ""},
        {"  #indented comment", false, "", {}, ""},
        {"quit", true, "quit", {}, ""},
        {"wait 2.5\r", true, "wait", {"2.5"}, ""},
        {"java  payResult  {\"id\": 3,  \"ok\": true} ",
         true,
         "java",
         {"payResult", "{\"id\":", "3,", "\"ok\":", "true}"},
         "{\"id\": 3,  \"ok\": true}"},
        {"  tap   btn_sure", true, "tap", {"btn_sure"}, ""},
    };
    for (const auto& c : cases) {
        host::CommandLine cmd;
        EXPECT_EQ(host::parseLine(c.line, cmd), c.command) << c.line;
        if (!c.command) continue;
        EXPECT_EQ(cmd.name, c.name) << c.line;
        EXPECT_EQ(cmd.args, c.args) << c.line;
        EXPECT_EQ(cmd.restFrom(1), c.restFrom1) << c.line;
    }
}

TEST(HostCommands, RegisteredCommandsRunAndUnknownOnesAreReported) {
    std::vector<std::string> got;
    host::registerCommand("echo-test", "echo-test WORDS", [&](const host::CommandLine& cmd, host::Context&) {
        got = cmd.args;
        return !cmd.args.empty();
    });
    std::ostringstream out, err;
    host::Context ctx{out, err};
    host::CommandLine cmd;
    ASSERT_TRUE(host::parseLine("echo-test a b", cmd));
    EXPECT_TRUE(host::runCommand(cmd, ctx));
    EXPECT_THAT(got, ElementsAre("a", "b"));
    ASSERT_TRUE(host::parseLine("echo-test", cmd));
    EXPECT_FALSE(host::runCommand(cmd, ctx));
    ASSERT_TRUE(host::parseLine("nope 1", cmd));
    EXPECT_FALSE(host::runCommand(cmd, ctx));
    EXPECT_THAT(err.str(), ::testing::HasSubstr("unknown command \"nope\""));
}

TEST(HostCommands, WaitRunsFramesOfASixtiethOfASecond) {
    engine::test::resetEngine();
    std::ostringstream out, err;
    host::Context ctx{out, err};
    struct Case {
        const char* line;
        bool ok;
        std::uint64_t frames;
    };
    // The count is a running total: wait 1 brings it to 60, wait 0.5 adds 30 to make 90, and the
    // zero wait and the refused ones must leave it there.
    for (Case c :
         {Case{"wait 1", true, 60}, Case{"wait 0.5", true, 90}, Case{"wait 0", true, 90}, Case{"wait -1", false, 90},
          Case{"wait soon", false, 90}, Case{"wait 1 2", false, 90}, Case{"wait nan", false, 90}}) {
        host::CommandLine cmd;
        ASSERT_TRUE(host::parseLine(c.line, cmd));
        EXPECT_EQ(host::runCommand(cmd, ctx), c.ok) << c.line;
        EXPECT_EQ(engine::test::frameCount(), c.frames) << c.line;
    }
    engine::test::resetEngine();
}

}  // namespace
