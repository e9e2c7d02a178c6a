/*
 * Checks the accounts of the server through requests sent by a harness: how sign-in picks an
 * account, how long tokens last, what a ban blocks and what a restart keeps. Admin commands run on
 * the same database file while the server is up, and the next request has to show their effect.
 * Time moves only when a test advances the harness clock. Many checks ask for a save that does not
 * exist: kNoSave then proves that the token was accepted, while kTokenInvalid means the request
 * was stopped earlier.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ServerHarness.h"
#include "server/Cli.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before start() so that the server starts with it; the expiry test counts on this
        // 100.
        h.options.tokenTtl = 100;
        h.start();
    }
    // Puts the database option in front, so {"expire-tokens"} becomes {"--db", path,
    // "expire-tokens"}. Returns the exit code and drops the printed text.
    int admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", h.options.dbPath});
        std::ostringstream out, err;
        return runAdmin(args, out, err);
    }
    // Builds only the request body; the player whose token goes with it is passed separately and
    // may be someone else.
    std::string getSave(int64_t uid) { return "{\"uid\":" + std::to_string(uid) + "}"; }
    ServerHarness h;
};

}  // namespace

TEST_F(Accounts, SignInCreatesAccountsKeyedOnDeviceOrMarketId) {
    Player a = h.signIn("device-a");
    Player b = h.signIn("device-b");
    EXPECT_EQ(a.uid, kFirstUid);
    EXPECT_EQ(b.uid, kFirstUid + 1);
    EXPECT_EQ(a.token.size(), 32u);
    EXPECT_EQ(a.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Signing in again gives a new token but, as the next line checks, the same account.
    EXPECT_NE(a.token, h.signIn("device-a").token);
    EXPECT_EQ(h.signIn("device-a").uid, a.uid);

    // With a market id the device no longer matters, the market name does.
    Player m1 = h.signIn("device-a", ",\"mid\":\"user-9\"");
    Player m2 = h.signIn("device-z", ",\"mid\":\"user-9\"");
    EXPECT_NE(m1.uid, a.uid);
    EXPECT_EQ(m1.uid, m2.uid);
    // The same market id under another market name is another account, so the two count as a pair.
    auto other =
        h.postRaw(envelope("auth.signIn", "{\"did\":\"device-a\",\"mname\":\"qq\",\"mid\":\"user-9\"}", nullptr));
    EXPECT_NE(other["uid"].GetInt64(), m1.uid);
    // An empty market id counts as none.
    EXPECT_EQ(h.signIn("device-b", ",\"mid\":\"\"").uid, b.uid);
}

TEST_F(Accounts, SignInChecksItsMembers) {
    struct Case {
        const char* members;
        int state;
    } cases[] = {
        {"{}", kBadMember},
        {"{\"did\":\"\"}", kBadMember},
        {"{\"did\":5}", kBadMember},
        {"{\"did\":\"x\",\"platform\":\"2\"}", kBadMember},
        {"{\"did\":\"x\",\"mname\":[]}", kBadMember},
        {"{\"did\":\"x\",\"mid\":7}", kBadMember},
        {"{\"mid\":\"only-market\",\"mname\":\"dev\"}", kOk},
        // The game's stand-in when the platform gives no id: it names no one device.
        {"{\"did\":\"unknown device\",\"platform\":2}", kNoDeviceId},
        {"{\"did\":\"unknown device\",\"mname\":\"dev\",\"mid\":\"user-7\"}", kOk},
        {"{\"did\":\"unknown device \",\"platform\":2}", kOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerHarness::state(h.postRaw(envelope("auth.signIn", c.members, nullptr))), c.state) << c.members;
    // Well-formed but too long. The exact limit is not fixed here, only that 300 characters exceed
    // it.
    std::string longDid(300, 'd');
    EXPECT_EQ(ServerHarness::state(h.postRaw(envelope("auth.signIn", "{\"did\":\"" + longDid + "\"}", nullptr))),
              kBadMember);
}

TEST_F(Accounts, UidsSkipTheDefaultMinersId) {
    {
        // A row just below the reserved id makes that id the next in line, so the sign-in must
        // land one above it. The block closes this connection before the server writes.
        Connection conn(h.options.dbPath);
        auto q = conn.query("INSERT INTO accounts (uid, kind, mname, ident, created) VALUES (?, 0, '', 'old', 0)");
        q.bind(1, kDefaultMinerUid - 1).run();
    }
    EXPECT_EQ(h.signIn("next").uid, kDefaultMinerUid + 1);
}

TEST_F(Accounts, TokensExpireAndAFewStayValidAcrossSignIns) {
    Player p = h.signIn("dev-t");
    std::vector<Player> later;
    // With the first sign-in this makes one more than the number of tokens kept, so exactly the
    // first is pushed out.
    for (int i = 0; i < kTokensPerAccount; ++i) later.push_back(h.signIn("dev-t"));
    // The oldest token made room for the newer ones; the newer ones all still work.
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), p), kTokenInvalid);
    for (const auto& t : later) EXPECT_EQ(h.status("user.getSave", getSave(p.uid), t), kNoSave);

    // Has the length and digits of a real token but was never issued, so the form alone must not
    // be enough.
    Player bad{p.uid, std::string(32, 'a')};
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), bad), kTokenInvalid);
    bad.token = "";
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), bad), kTokenInvalid);

    // The clock has stood still since the sign-ins, so the token is now 99 old and valid. One step
    // later it is 100 old and refused, which also shows that using it at 99 did not extend it.
    h.clock += 99;
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), later.back()), kNoSave);
    h.clock += 1;
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), later.back()), kTokenInvalid);
    Player again = h.signIn("dev-t");
    EXPECT_EQ(again.uid, p.uid);
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), again), kNoSave);
}

TEST_F(Accounts, AdminExpireTokensForcesSignIn) {
    Player p = h.signIn("dev-x");
    EXPECT_EQ(admin({"expire-tokens"}), 0);
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), p), kTokenInvalid);
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), h.signIn("dev-x")), kNoSave);
}

TEST_F(Accounts, ABannedAccountGetsTheFatalCodeEverywhere) {
    Player p = h.playerWithSave("dev-ban");
    Player other = h.signIn("dev-ok");
    EXPECT_EQ(admin({"ban", std::to_string(p.uid)}), 0);
    EXPECT_EQ(h.status("user.getSave", getSave(p.uid), p), kAccountBanned);
    EXPECT_EQ(h.status("compensate.getCompensate", "{}", p), kAccountBanned);
    // A ban also closes the way to a new token, not just the use of the old one.
    auto reply = h.postRaw(envelope("auth.signIn", "{\"did\":\"dev-ban\"}", nullptr));
    EXPECT_EQ(ServerHarness::state(reply), kAccountBanned);
    EXPECT_FALSE(reply.HasMember("token"));
    // Only the banned player is affected.
    EXPECT_EQ(h.status("user.getSave", getSave(other.uid), other), kNoSave);
    // An id without an account gives exit code 1, text that is not a number gives 2.
    EXPECT_EQ(admin({"ban", "999"}), 1);
    EXPECT_EQ(admin({"ban", "abc"}), 2);
}

TEST_F(Accounts, RestartKeepsAccountsTokensSavesAndFriends) {
    Player a = h.playerWithSave("dev-r1", 7, 33);
    Player b = h.playerWithSave("dev-r2");
    ASSERT_EQ(h.status("friends.addFriend", "{\"friendId\":" + std::to_string(b.uid) + "}", a), kOk);
    h.restart();
    EXPECT_EQ(h.signIn("dev-r1").uid, a.uid);
    // Uses the token issued before the restart, and reads the save of the other player, so tokens
    // and saves are both covered.
    EXPECT_EQ(h.status("user.getSave", getSave(b.uid), a), kOk);
    // Only a added b, yet b's list has to show a: the friendship holds in both directions.
    auto friends = h.call("friends.getFriendsSnapshot", "{}", b);
    ASSERT_EQ(ServerHarness::state(friends), kOk);
    ASSERT_EQ(friends["snapshots"].Size(), 1u);
    rapidjson::Document snap;
    // Each snapshot is a string that itself holds JSON, so it needs a parse of its own.
    snap.Parse(friends["snapshots"][0].GetString());
    EXPECT_EQ(snap["uid"].GetInt64(), a.uid);
    EXPECT_EQ(snap["deep"].GetInt(), 33);
    // Numbering goes on after the highest stored id instead of starting over.
    EXPECT_EQ(h.signIn("dev-new").uid, b.uid + 1);
}
