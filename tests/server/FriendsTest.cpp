/*
 * Tests friendships, snapshot lists and the visit cool-down by sending actions to a running server
 * and checking the status code or the parsed reply. The Friends fixture starts a harness with
 * fixed limits; its tests then sign in players by device name and act as one or the other to see
 * both sides of a friendship. Time is moved by adding to h.clock instead of waiting. The friend
 * limit has a test outside the fixture, because its option has to be set before the harness
 * starts.
 */
#include <gtest/gtest.h>

#include <set>

#include "ServerHarness.h"
#include "server/ResultCodes.h"

using namespace wareloft::server;
using namespace wareloft::server::test;

namespace {

class Friends : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests count on these two numbers: FindGameFollowsTheCooldown steps the clock by 3599
        // and then 1, and the random lists must hold exactly 3.
        h.options.findCooldown = 3600;
        h.options.randomCount = 3;
        h.start();
    }
    static std::string id(int64_t uid) { return "{\"friendId\":" + std::to_string(uid) + "}"; }
    // Asks the server for p's friends and returns their uids in list order. The snapshots arrive
    // as strings that hold JSON, hence the second parse. Friends without a save do not appear, and
    // a refused call gives an empty list too, so an empty result alone does not prove that p has
    // no friends.
    std::vector<int64_t> friendUids(const Player& p) {
        auto reply = h.call("friends.getFriendsSnapshot", "{}", p);
        std::vector<int64_t> out;
        if (ServerHarness::state(reply) != kOk) return out;
        for (const auto& s : reply["snapshots"].GetArray()) {
            EXPECT_TRUE(s.IsString());
            rapidjson::Document d;
            d.Parse(s.GetString());
            EXPECT_TRUE(d.IsObject() && d.HasMember("profile"));
            out.push_back(d["uid"].GetInt64());
        }
        return out;
    }
    ServerHarness h;
};

}  // namespace

TEST_F(Friends, AddingIsMutualAndRepliesWithTheSnapshot) {
    Player a = h.playerWithSave("dev-a", 5, 21);
    // The numbers are the score and then the depth: 8 and 30 come back below as "score" and
    // "deep".
    Player b = h.playerWithSave("dev-b", 8, 30);
    auto reply = h.call("friends.addFriend", id(b.uid), a);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    // Here the snapshot is a JSON object, unlike in the lists, where it is a string to be parsed
    // again.
    ASSERT_TRUE(reply["snapshot"].IsObject());
    EXPECT_EQ(reply["snapshot"]["uid"].GetInt64(), b.uid);
    EXPECT_EQ(reply["snapshot"]["deep"].GetInt(), 30);
    EXPECT_EQ(reply["snapshot"]["score"].GetInt(), 8);
    EXPECT_EQ(friendUids(a), std::vector<int64_t>{b.uid});
    EXPECT_EQ(friendUids(b), std::vector<int64_t>{a.uid});
}

TEST_F(Friends, AddAndRemoveRefuseWhatCannotBe) {
    Player a = h.playerWithSave("dev-a");
    Player b = h.playerWithSave("dev-b");
    Player noSave = h.signIn("dev-c");
    EXPECT_EQ(h.status("friends.addFriend", id(a.uid), a), kSelfTarget);
    EXPECT_EQ(h.status("friends.addFriend", id(a.uid + 100), a), kNoSuchPlayer);
    EXPECT_EQ(h.status("friends.addFriend", "{\"friendId\":\"x\"}", a), kBadMember);
    EXPECT_EQ(h.status("friends.removeFriend", id(b.uid), a), kNotFriend);
    ASSERT_EQ(h.status("friends.addFriend", id(b.uid), a), kOk);
    EXPECT_EQ(h.status("friends.addFriend", id(b.uid), a), kAlreadyFriend);
    // The friendship was made by a, yet b is refused as well, since one request creates both
    // sides.
    EXPECT_EQ(h.status("friends.addFriend", id(a.uid), b), kAlreadyFriend);

    // A friend without a save is a friend, but has no snapshot to show.
    auto reply = h.call("friends.addFriend", id(noSave.uid), a);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    EXPECT_FALSE(reply.HasMember("snapshot"));
    EXPECT_EQ(friendUids(a), std::vector<int64_t>{b.uid});

    // Either side may end it, for both.
    ASSERT_EQ(h.status("friends.removeFriend", id(a.uid), b), kOk);
    // a is still friends with noSave at this point; the list reads as empty because that friend
    // has no snapshot.
    EXPECT_TRUE(friendUids(a).empty());
    EXPECT_TRUE(friendUids(b).empty());
    EXPECT_EQ(h.status("friends.removeFriend", id(b.uid), a), kNotFriend);
    EXPECT_EQ(h.status("friends.removeFriend", id(a.uid), a), kSelfTarget);
}

TEST_F(Friends, RandomPlayersAreOthersWithSnapshots) {
    Player me = h.playerWithSave("dev-me");
    std::set<int64_t> others;
    // Five candidates for three places, so the server has to choose. Neither the caller nor the
    // player without a save is in this set, so the check on others below catches either of them
    // being offered.
    for (int i = 0; i < 5; ++i) others.insert(h.playerWithSave("dev-o" + std::to_string(i)).uid);
    h.signIn("dev-nosave");
    auto reply = h.call("user.getRandomUserSnapshots", "{}", me);
    ASSERT_EQ(ServerHarness::state(reply), kOk);
    ASSERT_EQ(reply["snapshots"].Size(), 3u);
    std::set<int64_t> seen;
    for (const auto& s : reply["snapshots"].GetArray()) {
        ASSERT_TRUE(s.IsString());
        rapidjson::Document d;
        d.Parse(s.GetString());
        seen.insert(d["uid"].GetInt64());
        EXPECT_TRUE(others.count(d["uid"].GetInt64())) << s.GetString();
    }
    // Three entries and three distinct uids mean that nobody was offered twice.
    EXPECT_EQ(seen.size(), 3u);

    // A player who never uploaded is offered players all the same.
    Player alone = h.signIn("dev-alone");
    EXPECT_EQ(h.call("user.getRandomUserSnapshots", "{}", alone)["snapshots"].Size(), 3u);
}

// The lists of snapshots are written straight from the stored texts: byte for byte what the
// document writer makes of the same reply, whatever the names hold.
TEST_F(Friends, SnapshotListsAreWrittenAsTheDocumentWriterWritesThem) {
    Player me = h.signIn("dev-me");
    // These names need escaping in different ways. The length 15 takes in the literal's closing
    // zero: 12 characters up to "line", two control characters and the zero byte. A snapshot is
    // JSON text inside a JSON string, so a quote in a name is escaped twice.
    const std::string names[] = {"plain", "say \"hi\" \\ /", std::string("tab\tnew\nline\x01\x1f", 15),
                                 "caf\xC3\xA9 \xF0\x9F\x90\xB1 \xE2\x80\xA8", std::string(40, '"')};
    int score = 1;
    for (const auto& name : names) {
        Player p = h.signIn("dev-" + std::to_string(score));
        // The score also numbers the device, so it is raised only here, after the sign-in has used
        // it: the players are dev-1 to dev-5 with scores 1 to 5.
        ASSERT_EQ(h.status("user.uploadSave", ServerHarness::uploadMembers(score++, 20, name), p), kOk) << name;
        ASSERT_EQ(h.status("friends.addFriend", id(p.uid), me), kOk);
    }
    for (const char* action : {"friends.getFriendsSnapshot", "user.getRandomUserSnapshots"}) {
        SCOPED_TRACE(action);
        auto reply = h.call(action, "{}", me);
        ASSERT_EQ(ServerHarness::state(reply), kOk);
        ASSERT_GT(reply["snapshots"].Size(), 0u);
        // compact writes the parsed reply out again, so equality shows that the raw bytes match.
        // lastBody belongs to the latest call and has to be compared before another is made.
        EXPECT_EQ(h.lastBody, compact(reply));
    }
    rapidjson::Document first;
    // The reply is a temporary, but Parse copies what it needs before the statement ends. Taking
    // entry 1 for names[1] relies on the list keeping the order in which the friends were added.
    first.Parse(h.call("friends.getFriendsSnapshot", "{}", me)["snapshots"][1].GetString());
    EXPECT_EQ(std::string(first["profile"]["name"].GetString()), names[1]);
}

TEST_F(Friends, FindGameFollowsTheCooldown) {
    Player a = h.playerWithSave("dev-a");
    Player b = h.playerWithSave("dev-b");
    Player stranger = h.playerWithSave("dev-s");
    ASSERT_EQ(h.status("friends.addFriend", id(b.uid), a), kOk);
    // Gives true only when the member is present and true, so a missing member would look the same
    // as false; the IsFalse check below tells them apart.
    auto usable = [&](const Player& p, int64_t other) {
        auto r = h.call("friends.getFriendTaskUsable", id(other), p);
        EXPECT_EQ(ServerHarness::state(r), kOk);
        return r.HasMember("taskUsable") && r["taskUsable"].IsTrue();
    };
    EXPECT_TRUE(usable(a, b.uid));
    ASSERT_EQ(h.status("friends.setFriendTaskTime", id(b.uid), a), kOk);
    EXPECT_FALSE(usable(a, b.uid));
    EXPECT_TRUE(h.call("friends.getFriendTaskUsable", id(b.uid), a)["taskUsable"].IsFalse());
    EXPECT_EQ(h.status("friends.setFriendTaskTime", id(b.uid), a), kFindGameNotUsable);
    // The cool-down is per visitor and tower.
    EXPECT_TRUE(usable(b, a.uid));
    // The cool-down is 3600 seconds: after 3599 the visit is still refused, and one second later,
    // at exactly 3600, it is allowed. Asking does not start a new cool-down, as the set that
    // follows succeeds.
    h.clock += 3599;
    EXPECT_FALSE(usable(a, b.uid));
    h.clock += 1;
    EXPECT_TRUE(usable(a, b.uid));
    EXPECT_EQ(h.status("friends.setFriendTaskTime", id(b.uid), a), kOk);

    EXPECT_EQ(h.status("friends.getFriendTaskUsable", id(stranger.uid), a), kNotFriend);
    EXPECT_EQ(h.status("friends.setFriendTaskTime", id(stranger.uid), a), kNotFriend);
    EXPECT_EQ(h.status("friends.setFriendTaskTime", id(a.uid), a), kSelfTarget);
    EXPECT_EQ(h.status("friends.getFriendTaskUsable", id(a.uid + 999), a), kNoSuchPlayer);
}

TEST_F(Friends, APlayerCannotUndoOthersFriendships) {
    Player a = h.playerWithSave("dev-a");
    Player b = h.playerWithSave("dev-b");
    Player c = h.playerWithSave("dev-c");
    ASSERT_EQ(h.status("friends.addFriend", id(c.uid), b), kOk);
    // "friendId" names the other side of the caller's own friendship, never someone else's.
    EXPECT_EQ(h.status("friends.removeFriend", id(c.uid), a), kNotFriend);
    EXPECT_EQ(h.status("friends.removeFriend", id(b.uid), a), kNotFriend);
    EXPECT_EQ(friendUids(b), std::vector<int64_t>{c.uid});
    EXPECT_EQ(h.status("friends.setFriendTaskTime", id(c.uid), a), kNotFriend);
    // The refused attempt by a must not have started a cool-down between b and c.
    EXPECT_TRUE(h.call("friends.getFriendTaskUsable", id(c.uid), b)["taskUsable"].IsTrue());
}

TEST(FriendLimit, AddingBeyondEitherListIsRefused) {
    ServerHarness h("limit");
    h.options.maxFriends = 2;
    h.start();
    auto id = [](const Player& p) { return "{\"friendId\":" + std::to_string(p.uid) + "}"; };
    Player a = h.playerWithSave("dev-a");
    Player b = h.playerWithSave("dev-b");
    Player c = h.playerWithSave("dev-c");
    Player d = h.playerWithSave("dev-d");
    ASSERT_EQ(h.status("friends.addFriend", id(b), a), kOk);
    ASSERT_EQ(h.status("friends.addFriend", id(c), a), kOk);
    // a's list is full, whichever side asks.
    EXPECT_EQ(h.status("friends.addFriend", id(d), a), kFriendListFull);
    // d's own list is empty, but the friendship would also give a a third friend, so the limit is
    // checked on both sides.
    EXPECT_EQ(h.status("friends.addFriend", id(a), d), kFriendListFull);
    auto friends = h.call("friends.getFriendsSnapshot", "{}", d);
    ASSERT_EQ(ServerHarness::state(friends), kOk);
    // The refusal must leave nothing behind on d's side.
    EXPECT_EQ(friends["snapshots"].Size(), 0u);
    // Others are unaffected, and a place freed is a place to fill.
    EXPECT_EQ(h.status("friends.addFriend", id(d), b), kOk);
    ASSERT_EQ(h.status("friends.removeFriend", id(c), a), kOk);
    EXPECT_EQ(h.status("friends.addFriend", id(d), a), kOk);
    EXPECT_EQ(h.call("friends.getFriendsSnapshot", "{}", a)["snapshots"].Size(), 2u);
}
