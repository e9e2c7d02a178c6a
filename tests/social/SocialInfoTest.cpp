/*
 * Exercises SocialInfo's two snapshot lists, its friends count, its server switch and its find
 * game. Snapshots go in either as an array of texts that replaces a list or as one parsed document
 * that adds a friend. The friends' snapshots are also written to a cache file in the test's own
 * folder, which a second SocialInfo reads back, while the count travels in the save. A PostLog has
 * to exist before the call whose posts it counts.
 */
#include "SocialFixture.h"

#include "config/CommerceCfg.h"
#include "engine/Random.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "tower/BuildingInfo.h"

#include <gmock/gmock.h>

namespace {

using socialtest::snapshotText;
using socialtest::textArray;
using socialtest::uids;
using ::testing::ElementsAre;

class SocialInfoTest : public SocialFixture {
protected:
    // Friends of the given scores, uid = 100 + position.
    void friendsWithScores(const std::vector<int>& scores) {
        // The update replaces the whole list and sorts it by score, so a caller that relies on uid
        // by position passes falling scores: {5, 3, 1} gives 100, 101, 102.
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < scores.size(); ++i) texts.push_back(snapshotText(100 + int(i), scores[i]));
        model.updateFriendShoptshots(textArray(texts));
    }
    bool add(int uid, int score) {
        auto doc = gamedata::parse(snapshotText(uid, score));
        return model.addFriendSnapshots(*doc);
    }
    SocialInfo model;
};

TEST_F(SocialInfoTest, ANewFriendGoesAfterEveryFriendOfEqualOrHigherScore) {
    struct Case {
        std::vector<int> scores;
        int score;
        std::vector<int> order;
    };
    // In the first case 999 scores 3 like 101 and 102, so it lands behind both and ahead of 103
    // with 1. The others cover the front, the back and an empty list.
    const Case cases[] = {
        {{5, 3, 3, 1}, 3, {100, 101, 102, 999, 103}},
        {{5, 3, 1}, 9, {999, 100, 101, 102}},
        {{5, 3, 1}, 0, {100, 101, 102, 999}},
        {{}, 4, {999}},
    };
    for (const auto& c : cases) {
        friendsWithScores(c.scores);
        // Read before the addition, because the count is no list size: with four friends it stays
        // 4 while the list grows to five.
        const int count = model.getFriendsCount();
        gamedata::PostLog<SocialStatus> posts{SocialStatus_SnapshotsChanged};
        ASSERT_TRUE(add(999, c.score));
        EXPECT_EQ(uids(model.getFriendsSnapshots()), c.order);
        EXPECT_EQ(model.getFriendsCount(), count) << "one friend more leaves the count";
        EXPECT_EQ(posts.count(SocialStatus_SnapshotsChanged), 1);
    }
}

TEST_F(SocialInfoTest, AFullFriendsReplyReplacesSortsCountsAndCachesTheList) {
    // The scores 2, 7 and 4 arrive unsorted. The number 42 added below is no text, so it is
    // dropped and the count is 3, not 4.
    auto texts = textArray({snapshotText(1, 2), snapshotText(2, 7), snapshotText(3, 4)});
    texts.PushBack(42, texts.GetAllocator());
    model.updateFriendShoptshots(texts);
    EXPECT_EQ(uids(model.getFriendsSnapshots()), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(model.getFriendsCount(), 3);

    // A later game reads the friends from the cache and the count from its save.
    auto saved = gamedata::parse(R"({"friendsCount":7})");
    // The saved 7 and the three cached snapshots disagree, which shows that loading takes the
    // count from the save and doesn't recompute it from the list.
    SocialInfo later;
    ASSERT_TRUE(later.initWithJson(*saved));
    EXPECT_EQ(uids(later.getFriendsSnapshots()), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(later.getFriendsCount(), 7);
    EXPECT_EQ(later.getFriendsSnapshots()[0]->profile->getName(), "P2");

    rapidjson::Document doc;
    auto value = later.getJsonValue(doc.GetAllocator());
    EXPECT_EQ(JsonLoader::jsonToStr(*value), R"({"friendsCount":7})");
}

TEST_F(SocialInfoTest, RemovingTakesOutThatVeryFriendAndHandsItOver) {
    friendsWithScores({5, 3, 1});
    // The raw pointer stays usable after the removal because ownership of the same object passes
    // to the returned value, so the addresses can be compared.
    UserSnapshotInfo* middle = model.getFriendsSnapshots()[1].get();
    EXPECT_EQ(model.removeFriendSnapshot(nullptr), nullptr);
    auto removed = model.removeFriendSnapshot(middle);
    EXPECT_EQ(removed.get(), middle);
    EXPECT_EQ(uids(model.getFriendsSnapshots()), (std::vector<int>{100, 102}));
    EXPECT_EQ(model.getFriendsCount(), 3);
    SocialInfo reread;
    reread.initFriendsSnapshotsWithLocal();
    EXPECT_EQ(uids(reread.getFriendsSnapshots()), (std::vector<int>{100, 102})) << "the cache follows";
}

// Snapshots come from other players: anything odd is dropped, never thrown or crashed on.
TEST_F(SocialInfoTest, UnreadableSnapshotsAreSkipped) {
    const std::string huge(SocialInfo::kMaxSnapshotBytes, 'x');
    std::string deep;
    // Deep nesting could exhaust the stack of a recursive parser, so such a text must be turned
    // away without being followed to its end.
    for (int i = 0; i < 100000; ++i) deep += "[";
    const std::vector<std::string> bad = {
        "not json",
        R"({"uid":5,"score":3})",                                             // no profile
        R"({"uid":5,"profile":{"cfgId":4242,"name":"x"}})",                   // unknown resident
        R"({"uid":5,"profile":{"cfgId":10001,"decorations":{"0":777777}}})",  // unknown decoration
        R"({"uid":5,"profile":"me"})",                                        // profile of another type
        R"([1,2,3])",
        snapshotText(5, 1, R"(,"pad":")" + huge + R"(")"),
        deep,
    };
    std::vector<std::string> texts = bad;
    // Placed last, the one usable snapshot shows that the bad ones before it don't stop the rest
    // of the array from being read.
    texts.push_back(snapshotText(7, 2, R"(,"deep":"far","version":1e300)"));
    model.updateRandomSnapshots(textArray(texts));
    ASSERT_EQ(uids(model.getRandomSnapshots()), (std::vector<int>{7}));
    const auto& kept = *model.getRandomSnapshots()[0];
    EXPECT_EQ(kept.deep, 0) << "members of another type are ignored";
    EXPECT_EQ(kept.version, 2147483647) << "a number past the type is held at its top";

    for (const auto& text : bad) {
        rapidjson::Document doc;
        // A text that gives no document can't reach the single-friend path, which takes parsed
        // JSON; those that do parse must be refused there too.
        if (!JsonLoader::parseText(doc, text)) continue;
        EXPECT_FALSE(model.addFriendSnapshots(doc)) << text.substr(0, 80);
    }
    EXPECT_TRUE(model.getFriendsSnapshots().empty());
}

TEST_F(SocialInfoTest, ADamagedCacheLeavesTheListAsItWas) {
    friendsWithScores({5, 3});
    for (const char* content : {"garbage that is no cipher", ""}) {
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before the model reads it.
        std::ofstream(writable(SocialInfo::kCacheFile), std::ios::binary | std::ios::trunc) << content;
        model.initFriendsSnapshotsWithLocal();
        EXPECT_EQ(uids(model.getFriendsSnapshots()), (std::vector<int>{100, 101}));
    }
    // Written by the loader itself, this file can be read back but lacks the friends' member, and
    // the list must survive that as well.
    auto other = gamedata::parse(R"({"other":[]})");
    JsonLoader::store(*other, writable(SocialInfo::kCacheFile));
    model.initFriendsSnapshotsWithLocal();
    EXPECT_EQ(model.getFriendsSnapshots().size(), 2u);
}

TEST_F(SocialInfoTest, AnEmptyRandomReplyEmptiesTheListAndStillPosts) {
    model.updateRandomSnapshots(textArray({snapshotText(1, 1)}));
    gamedata::PostLog<SocialStatus> posts{SocialStatus_SnapshotsChanged};
    model.updateRandomSnapshots(textArray({}));
    EXPECT_TRUE(model.getRandomSnapshots().empty());
    EXPECT_EQ(posts.count(SocialStatus_SnapshotsChanged), 1);
    // A null value in place of an array is taken as an empty reply and posts too.
    model.updateRandomSnapshots(rapidjson::Value());
    EXPECT_EQ(posts.count(SocialStatus_SnapshotsChanged), 2);
}

// Three calls give two posts: the switch starts off, so the first true is a change, the second is
// not, and false is one again.
TEST_F(SocialInfoTest, TheServerSwitchPostsOnlyOnAChange) {
    gamedata::PostLog<SocialStatus> posts{SocialStatus_ServerEnableChanged};
    model.setServerEnable(true);
    model.setServerEnable(true);
    model.setServerEnable(false);
    EXPECT_EQ(posts.count(SocialStatus_ServerEnableChanged), 2);
}

TEST_F(SocialInfoTest, TwoFindsOfOnePropMakeOneRewardOfTwo) {
    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*save));
    Models::user->setUId(31337);
    // Index of the last exhibition. Both scripted draws return it, so both finds yield the prop at
    // the back of the table.
    const long last = static_cast<long>(Configures::exhibitions->size()) - 1;
    // The same draw twice.
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<std::int64_t>{last, last}));
    const int prop = Configures::exhibitions->back()->id;
    EXPECT_EQ(model.findGameFinish(), std::make_pair(prop, 1));
    EXPECT_EQ(model.findGameFinish(), std::make_pair(prop, 1));
    auto& settings = engine::Settings::instance();
    // The setting holds totals by prop: the second find raises the entry from 1 to 2 instead of
    // adding another.
    EXPECT_EQ(UserInfo::rewardStrToMap(settings.getString("FriendReward")), (std::map<int, long>{{prop, 2}}));
    // The find's time is kept under the uid as key, in seconds, while the clock was set to kStart
    // * 1000 milliseconds.
    EXPECT_EQ(settings.getString("31337"), "1700000000");
    EXPECT_EQ(settings.flushedValue("FriendReward"), settings.value("FriendReward"));
}

TEST_F(SocialInfoTest, TheFindGameNeedsThePermissionAFriendAndFourFloors) {
    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    // The new game's tower without its top floor: three floors.
    auto& floors = (*save)["building"]["floors"];
    // Edited before Models::init, because the building is made from this document; the list and
    // floorTotal change together so that they agree.
    floors.Erase(floors.End() - 1);
    (*save)["building"]["floorTotal"] = 3;
    ASSERT_TRUE(Models::init(*save));
    ASSERT_NE(Models::social, nullptr);
    ASSERT_EQ(Models::building->getFloorCount(), 3);
    SocialInfo& social = *Models::social;
    social.setServerEnable(true);
    Models::isFriend = FriendState_Friend;
    EXPECT_FALSE(social.getFindGameEnabled()) << "three floors";
    // The rough floor is the fourth, and it alone turns the answer, since the switch and the
    // friend state haven't changed.
    Models::building->createRough();
    EXPECT_TRUE(social.getFindGameEnabled());
    Models::isFriend = FriendState_None;
    EXPECT_FALSE(social.getFindGameEnabled());
    Models::isFriend = FriendState_Added;
    social.setServerEnable(false);
    EXPECT_FALSE(social.getFindGameEnabled());
}

TEST_F(SocialInfoTest, TheSaveHoldsTheFriendsCountOnly) {
    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*save));
    ASSERT_NE(Models::social, nullptr);
    EXPECT_EQ(Models::social->getFriendsCount(), 1) << "a save without the member";
    Models::social->updateFriendShoptshots(textArray({snapshotText(1, 1), snapshotText(2, 2)}));
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(doc->HasMember("social"));
    EXPECT_EQ(JsonLoader::jsonToStr((*doc)["social"]), R"({"friendsCount":2})");
    // The second load takes the count from the document and the two snapshots from the cache file
    // that the update wrote.
    ASSERT_TRUE(Models::init(*doc));
    EXPECT_EQ(Models::social->getFriendsCount(), 2);
    EXPECT_EQ(Models::social->getFriendsSnapshots().size(), 2u);
}

}  // namespace
