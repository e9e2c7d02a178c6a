/*
 * Checks how command lines become server settings and administration runs, without starting a
 * process. parseServerArgs takes the arguments as a vector and gives back either a parsed command
 * or nothing, with the reason in an error string. runAdmin does its work at once, writes to the
 * two streams it is handed and returns an exit code. Tests that name a database file put it in a
 * folder from freshDir, and the last one runs several commands in a row against the same path.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ServerHarness.h"
#include "server/Cli.h"
#include "tests/common/TestFolders.h"

using namespace wareloft::server;

TEST(Cli, ParsesEveryServingOption) {
    std::string error;
    // The numbers all differ, so a value that landed in another option's field would fail its
    // check.
    auto cmd =
        parseServerArgs({"--listen", "127.0.0.1:8123", "--db", "g.db", "--port-file", "p", "--token-ttl", "60",
                         "--find-cooldown", "0", "--catch-max", "900", "--random-count", "4", "--seed", "s.json"},
                        error);
    ASSERT_TRUE(cmd) << error;
    EXPECT_EQ(cmd->host, "127.0.0.1");
    EXPECT_EQ(cmd->port, 8123);
    EXPECT_EQ(cmd->options.dbPath, "g.db");
    EXPECT_EQ(cmd->portFile, "p");
    EXPECT_EQ(cmd->options.tokenTtl, 60);
    // Zero is a valid cool-down, whereas a token lifetime of zero is refused in RefusesBadValues.
    EXPECT_EQ(cmd->options.findCooldown, 0);
    EXPECT_EQ(cmd->options.catchMax, 900);
    EXPECT_EQ(cmd->options.randomCount, 4);
    EXPECT_EQ(cmd->seedFile, "s.json");
    EXPECT_FALSE(cmd->help);
    // No --max-friends was given above, so this pins the default.
    EXPECT_EQ(cmd->options.maxFriends, 500);
    auto limited = parseServerArgs({"--listen", "h:1", "--db", "g", "--max-friends", "20"}, error);
    ASSERT_TRUE(limited) << error;
    EXPECT_EQ(limited->options.maxFriends, 20);

    auto http =
        parseServerArgs({"--listen", "h:1", "--db", "g", "--max-connections", "5000", "--max-connections-per-address",
                         "32", "--header-timeout", "7", "--body-timeout", "40", "--keep-alive", "2"},
                        error);
    ASSERT_TRUE(http) << error;
    EXPECT_EQ(http->http.maxConnections, 5000);
    EXPECT_EQ(http->http.maxConnectionsPerAddress, 32);
    EXPECT_EQ(http->http.headerTimeout, std::chrono::seconds(7));
    EXPECT_EQ(http->http.bodyTimeout, std::chrono::seconds(40));
    EXPECT_EQ(http->http.keepAliveSeconds, 2);

    // The brackets keep the colons of an IPv6 address apart from the one before the port, and they
    // are stripped from the host: "[::1]:0" gives "::1" and 0. Port 0 must parse too, since
    // binding to it lets the system pick a free port.
    auto v6 = parseServerArgs({"--listen", "[::1]:0", "--db", "g.db"}, error);
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 0);
}

TEST(Cli, RefusesBadValues) {
    // All but the last two rows are complete command lines with a single bad value, so the refusal
    // can only come from that value. "1x" starts with a digit and would pass as 1 if trailing
    // characters were ignored. The last two rows lack the value of --db and then --db itself.
    std::vector<std::vector<std::string>> bad = {
        {"--listen", ":80", "--db", "g"},
        {"--listen", "h:-1", "--db", "g"},
        {"--listen", "h:1", "--db", "g", "--token-ttl", "0"},
        {"--listen", "h:1", "--db", "g", "--catch-max", "1x"},
        {"--listen", "h:1", "--db", "g", "--random-count", "101"},
        {"--listen", "h:1", "--db", "g", "--max-friends", "0"},
        {"--listen", "h:1", "--db", "g", "--max-friends", "many"},
        {"--listen", "h:1", "--db", "g", "--max-connections", "0"},
        {"--listen", "h:1", "--db", "g", "--keep-alive", "0"},
        {"--listen", "h:1", "--db", "g", "--body-timeout", "3601"},
        {"--listen", "h:1", "--db"},
        {"--listen", "h:1"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parseServerArgs(args, error)) << args[1];
        EXPECT_FALSE(error.empty());
    }
}

TEST(Cli, HelpAsksForNothingElse) {
    // Naming the type of the first element settles the type of the whole list, because bare braces
    // such as {"-h"} give the compiler nothing to deduce. None of these lines has --db, which is
    // required when help is not asked for.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"}, {"--listen", "h:1", "-h"}}) {
        std::string error;
        auto cmd = parseServerArgs(args, error);
        ASSERT_TRUE(cmd) << error;
        EXPECT_TRUE(cmd->help);
    }
    std::ostringstream out, err;
    EXPECT_EQ(runAdmin({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("usage: wareloft-server"), std::string::npos);
}

// A mistyped flag is named as the one not known, wherever it stands.
TEST(Cli, NamesAnUnknownFlag) {
    // The flag stands last with no value after it, then first with one, then right before another
    // flag. In all three the message must name it, not complain of a missing value or swallow --db
    // as its value.
    const std::vector<std::string> cases[] = {
        {"--listen", "h:1", "--db", "g", "--bogus"},
        {"--bogus", "1", "--listen", "h:1", "--db", "g"},
        {"--listen", "h:1", "--bogus", "--db", "g"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parseServerArgs(args, error));
        EXPECT_EQ(error, "unknown option --bogus");
    }
    auto dir = wareloft::server::test::freshDir("cli");
    const testfolders::ScopedFolder removed{dir};
    std::ostringstream out, err;
    // Exit code 2 marks a command line that could not be understood; a command that was understood
    // but failed returns 1, as in the next test.
    EXPECT_EQ(runAdmin({"--db", (dir / "a.db").string(), "--bogus", "expire-tokens"}, out, err), 2);
    EXPECT_NE(err.str().find("unknown option --bogus"), std::string::npos) << err.str();
}

// An administration command on a database file that is not there changes nothing and says so,
// unless it is told to create the database.
TEST(Cli, AdminRefusesAMissingDatabaseUnlessToldToCreateIt) {
    auto dir = wareloft::server::test::freshDir("cli");
    const testfolders::ScopedFolder removed{dir};
    // The three runs below depend on their order: the first must leave this path absent, the
    // second creates it and the third finds it there.
    auto typo = (dir / "typo.db").string();
    const std::string gift = "{\"type\":0,\"cfgid\":2001,\"count\":5}";
    {
        std::ostringstream out, err;
        EXPECT_EQ(runAdmin({"--db", typo, "add-gift", "HELLO", gift}, out, err), 1);
        EXPECT_NE(err.str().find("no database at " + typo), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(typo));
    }
    {
        std::ostringstream out, err;
        EXPECT_EQ(runAdmin({"--db", typo, "--create", "add-gift", "HELLO", gift}, out, err), 0) << err.str();
        EXPECT_TRUE(std::filesystem::exists(typo));
    }
    // Once there, it needs no telling.
    std::ostringstream out, err;
    // HELLO was already set by the run before, so this also shows that setting an existing gift
    // again succeeds.
    EXPECT_EQ(runAdmin({"--db", typo, "add-gift", "HELLO", gift}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "gift HELLO set\n");
}
