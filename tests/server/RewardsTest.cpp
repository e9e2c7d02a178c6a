/*
 * Runs the admin tool's reward commands against the database a live server is using, then asks
 * that server over HTTP what its players receive. The fixture starts a fresh server for each test
 * and passes the same database to runAdmin, so a grant made in-process is visible to the next
 * request. Compensation is addressed to one uid and handed out by the first read, while a gift
 * code is open to each player once. Players must sign in before a grant, because their uid comes
 * from the sign-in reply.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ServerHarness.h"
#include "server/Cli.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

class Rewards : public ::testing::Test {
protected:
    void SetUp() override { h.start(); }
    // Returns the tool's exit code. The --db pair goes in front of the command, and what the tool
    // prints to out and err is dropped.
    int admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", h.options.dbPath});
        std::ostringstream out, err;
        return runAdmin(args, out, err);
    }
    static std::string gift(const std::string& code) { return "{\"saveStr\":\"" + code + "\"}"; }
    ServerHarness h;
};

}  // namespace

TEST_F(Rewards, CompensationIsDeliveredOnce) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    auto uid = std::to_string(a.uid);
    ASSERT_EQ(admin({"add-compensation", uid, "[{\"type\":0,\"cfgid\":2001,\"count\":100}]"}), 0);
    // A bare object is accepted as well as an array and counts as one reward. With the array
    // above, that makes the two entries of the next reply, in the order they were added.
    ASSERT_EQ(admin({"add-compensation", uid, "{\"type\":1,\"cfgid\":3001,\"count\":2,\"param\":0}"}), 0);
    auto reply = h.call("compensate.getCompensate", "{}", a);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    ASSERT_EQ(reply["value"].Size(), 2u);
    EXPECT_EQ(reply["value"][0]["cfgid"].GetInt(), 2001);
    EXPECT_EQ(reply["value"][0]["count"].GetInt(), 100);
    EXPECT_EQ(reply["value"][1]["type"].GetInt(), 1);
    // The first read used the rewards up. With nothing left the reply is still kOk with an empty
    // array, not an error.
    auto again = h.call("compensate.getCompensate", "{}", a);
    ASSERT_EQ(ServerHarness::state(again), kOk);
    EXPECT_TRUE(again["value"].IsArray());
    EXPECT_EQ(again["value"].Size(), 0u);
    EXPECT_EQ(h.call("compensate.getCompensate", "{}", b)["value"].Size(), 0u);
}

TEST_F(Rewards, AdminRefusesBadRewardsAndUnknownPlayers) {
    Player a = h.signIn("dev-a");
    auto uid = std::to_string(a.uid);
    // In turn: unparsable text, an array holding a number, a reward without count, a type given as
    // text, a param that is an object, and a bare number.
    for (const char* bad :
         {"not json", "[1]", "[{\"type\":0,\"cfgid\":1}]", "[{\"type\":\"0\",\"cfgid\":1,\"count\":1}]",
          "[{\"type\":0,\"cfgid\":1,\"count\":1,\"param\":{}}]", "5"})
        EXPECT_EQ(admin({"add-compensation", uid, bad}), 1) << bad;
    EXPECT_EQ(admin({"add-compensation", "424242", "[]"}), 1);
    EXPECT_EQ(admin({"add-gift", std::string(65, 'g'), "[]"}), 2);
    EXPECT_EQ(admin({"no-such-command"}), 2);
    // None of the refused rewards may have been stored for the player they named.
    EXPECT_EQ(h.call("compensate.getCompensate", "{}", a)["value"].Size(), 0u);
}

TEST_F(Rewards, GiftCodesPayOncePerPlayer) {
    Player a = h.signIn("dev-a");
    Player b = h.signIn("dev-b");
    ASSERT_EQ(admin({"add-gift", "SPRING", "[{\"type\":0,\"cfgid\":2002,\"count\":5}]"}), 0);
    EXPECT_EQ(h.status("gift.getReward", gift("WINTER"), a), kGiftCodeUnknown);
    // Codes are matched with their case, so spring does not find SPRING.
    EXPECT_EQ(h.status("gift.getReward", gift("spring"), a), kGiftCodeUnknown);
    auto reply = h.call("gift.getReward", gift("SPRING"), a);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    ASSERT_EQ(reply["value"].Size(), 1u);
    EXPECT_EQ(reply["value"][0]["cfgid"].GetInt(), 2002);
    // Use is recorded for each player: a second claim by a is refused, yet b can still claim the
    // same code.
    EXPECT_EQ(h.status("gift.getReward", gift("SPRING"), a), kGiftCodeUsed);
    EXPECT_EQ(h.status("gift.getReward", gift("SPRING"), b), kOk);
    // A saveStr that is a number or is absent fails as a bad member, before it could count as an
    // unknown code.
    EXPECT_EQ(h.status("gift.getReward", "{\"saveStr\":7}", a), kBadMember);
    EXPECT_EQ(h.status("gift.getReward", "{}", a), kBadMember);
}
