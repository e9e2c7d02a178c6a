/*
 * Runs the mining actions against a server started afresh for each test, checking who can be
 * caught, by whom and for how long. The fixture signs in three players with saves and makes c a
 * friend of both a and b, so two players compete for one target. Requests go through the harness,
 * which gives back either a bare state or the whole reply. Time is the harness clock, which a test
 * moves forward by hand to let a catch expire.
 */
#include <gtest/gtest.h>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

class Mining : public ::testing::Test {
protected:
    // a and b are not friends with each other, so c is the one player either of them can list. The
    // 600 second limit is set before the server starts and is low enough for a test to exceed. c
    // alone gets chosen numbers, score 3 and deep 55, which the catch reply must repeat.
    void SetUp() override {
        h.options.catchMax = 600;
        h.start();
        a = h.playerWithSave("dev-a");
        b = h.playerWithSave("dev-b");
        c = h.playerWithSave("dev-c", 3, 55);
        befriend(a, c);
        befriend(b, c);
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void befriend(const Player& x, const Player& y) {
        ASSERT_EQ(h.status("friends.addFriend", "{\"friendId\":" + std::to_string(y.uid) + "}", x), kOk);
    }
    static std::string catchOf(int64_t uid, int64_t seconds) {
        return "{\"catchUid\":" + std::to_string(uid) + ",\"expire\":" + std::to_string(seconds) + "}";
    }
    static std::string release(int64_t uid) { return "{\"releaseUid\":" + std::to_string(uid) + "}"; }
    // Returns the uids in reply order. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::vector<int64_t> catchable(const Player& p) {
        auto reply = h.call("mining.getFriendsMining", "{}", p);
        std::vector<int64_t> out;
        EXPECT_EQ(ServerHarness::state(reply), kOk);
        for (const auto& s : reply["friendsSnapshot"].GetArray()) {
            EXPECT_TRUE(s.IsObject() && s["profile"].IsObject() && s["expire"].IsInt64());
            out.push_back(s["uid"].GetInt64());
        }
        return out;
    }
    ServerHarness h;
    Player a, b, c;
};

}  // namespace

TEST_F(Mining, CatchRepliesWithTheSnapshotMembersAndTheExpiry) {
    EXPECT_EQ(catchable(a), std::vector<int64_t>{c.uid});
    auto reply = h.call("mining.catchFriend", catchOf(c.uid, 300), a);
    ASSERT_EQ(ServerHarness::state(reply), kOk) << h.lastBody;
    EXPECT_EQ(reply["uid"].GetInt64(), c.uid);
    EXPECT_EQ(reply["deep"].GetInt(), 55);
    EXPECT_EQ(reply["score"].GetInt(), 3);
    EXPECT_TRUE(reply["profile"].IsObject());
    EXPECT_EQ(reply["expire"].GetInt64(), h.clock.load() + 300);
    // The catch is capped by the server's longest catch.
    ASSERT_EQ(h.status("mining.releaseFriend", release(c.uid), a), kOk);
    // 1,000,000 seconds are asked for, yet the expiry is 600 from now: the request is shortened,
    // not refused.
    EXPECT_EQ(h.call("mining.catchFriend", catchOf(c.uid, 1'000'000), a)["expire"].GetInt64(), h.clock.load() + 600);
}

TEST_F(Mining, OneCatcherAtATimeUntilReleaseOrExpiry) {
    ASSERT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), a), kOk);
    // A caught friend leaves the catcher's own list too, not just the lists of others.
    EXPECT_TRUE(catchable(a).empty());
    EXPECT_TRUE(catchable(b).empty());
    EXPECT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), b), kAlreadyCaught);
    // Someone else's release frees nothing.
    EXPECT_EQ(h.status("mining.releaseFriend", release(c.uid), b), kOk);
    EXPECT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), b), kAlreadyCaught);

    // The catch was for 100 seconds, so this lands exactly on its expiry, when c must already be
    // free.
    h.clock += 100;
    EXPECT_EQ(catchable(b), std::vector<int64_t>{c.uid});
    ASSERT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), b), kOk);
    EXPECT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), a), kAlreadyCaught);

    // A release is idempotent.
    EXPECT_EQ(h.status("mining.releaseFriend", release(c.uid), b), kOk);
    EXPECT_EQ(h.status("mining.releaseFriend", release(c.uid), b), kOk);
    // Releasing the default miner succeeds, although catching it is refused as no such player.
    EXPECT_EQ(h.status("mining.releaseFriend", release(kDefaultMinerUid), b), kOk);
    EXPECT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), a), kOk);
}

TEST_F(Mining, CatchChecksItsTarget) {
    // Befriended first, so that the missing save is what refuses the catch, not the missing
    // friendship.
    Player noSave = h.signIn("dev-n");
    befriend(a, noSave);
    struct Case {
        std::string name;
        std::string members;
        int state;
    } cases[] = {
        {"not a friend", catchOf(b.uid, 100), kNotFriend},
        {"self", catchOf(a.uid, 100), kSelfTarget},
        {"no such player", catchOf(c.uid + 1000, 100), kNoSuchPlayer},
        {"default miner", catchOf(kDefaultMinerUid, 100), kNoSuchPlayer},
        {"friend without a save", catchOf(noSave.uid, 100), kNoSave},
        {"no expiry", "{\"catchUid\":" + std::to_string(c.uid) + "}", kBadMember},
        {"zero expiry", catchOf(c.uid, 0), kBadMember},
        {"expiry as text", "{\"catchUid\":" + std::to_string(c.uid) + ",\"expire\":\"5\"}", kBadMember},
        {"no uid", "{\"expire\":5}", kBadMember},
    };
    for (const auto& k : cases) EXPECT_EQ(h.status("mining.catchFriend", k.members, a), k.state) << k.name;
    EXPECT_EQ(h.status("mining.releaseFriend", "{}", a), kBadMember);
    EXPECT_EQ(h.status("mining.releaseFriend", release(a.uid), a), kSelfTarget);
    // None of the refusals caught anyone.
    EXPECT_EQ(catchable(b), std::vector<int64_t>{c.uid});
}

// A catch whose answer is a failure records nothing: here the friend's stored snapshot can no
// longer be read back (left by an older server), so the catch fails and the friend stays free.
TEST_F(Mining, AFailedCatchRecordsNothing) {
    {
        Connection conn(h.options.dbPath);
        auto q = conn.query("UPDATE snapshots SET snapshot = 'not a snapshot' WHERE uid = ?");
        q.bind(1, c.uid).run();
        // Makes sure c had a snapshot row to spoil.
        ASSERT_EQ(conn.changes(), 1);
    }
    EXPECT_EQ(h.status("mining.catchFriend", catchOf(c.uid, 100), a), kServerError);
    Connection conn(h.options.dbPath);
    auto q = conn.query("SELECT COUNT(*) FROM catches");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 0);
}
