/*
 * Feeds saves made of JSON fragments to Models::init, then checks the pit and the tools that
 * result and what Models::getSaveDoc writes back. Each save is a common base without "mining" and
 * "tools" plus the members a test names, so the test alone decides what the loader sees. The
 * models hang on static pointers of the registry, and the tests fetch them again after each load.
 * Times are set against the fixture's manual clock, which stands at 1700000000 until a test
 * advances it. The last test goes around the registry and builds pits directly, to follow the
 * default miner's file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "MiningFixture.h"
#include "engine/Files.h"
#include "kit/JsonLoader.h"

namespace {

using gamedata::parse;

// Writes compact JSON with members in document order, so comparing two results compares member
// order as well as values. The returned string is a copy; the buffer ends with the call.
std::string text(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return buffer.GetString();
}

// The save members through the model registry, as a load and a save run them.
class SaveTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // Takes the default miner from the test data set by its bare file name, so a load here
        // doesn't depend on the packaged file. The last test removes this source again.
        miningtest::useDataSetDefaultMiner();
        registerMining();
        base = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(base);
        // AddMember doesn't look for an existing name. Were these two left in, a save with its own
        // "mining" would hold the name twice, and a lookup would find the old one.
        base->RemoveMember("mining");
        base->RemoveMember("tools");
    }
    // The new-game save with these members added.
    std::unique_ptr<rapidjson::Document> save(const std::string& members) {
        // Takes the inside of an object without its braces, so an empty string gives the base
        // alone. Working on a copy leaves the base as it was for the next call.
        auto doc = std::make_unique<rapidjson::Document>();
        doc->CopyFrom(*base, doc->GetAllocator());
        auto extra = parse("{" + members + "}");
        EXPECT_FALSE(extra->HasParseError()) << members;
        // Names and values are copied into doc's own allocator, because extra owns the originals
        // and is destroyed when this returns.
        for (auto& m : extra->GetObject())
            doc->AddMember(rapidjson::Value(m.name, doc->GetAllocator()),
                           rapidjson::Value(m.value, doc->GetAllocator()), doc->GetAllocator());
        return doc;
    }
    std::unique_ptr<rapidjson::Document> base;
};

// A caught friend whose catch ends at 1700003600, one hour after the fixture's clock. The
// round-trip test compares text, so the members must stand in the order the store writes them.
constexpr const char* kMiner =
    R"({"score":9,"residentCount":3,"dreamJobCount":1,"profile":{"cfgId":20002,"name":"Ann","decorations":{}},)"
    R"("roofId":2,"uid":123456,"finishedAchievementCount":4,"version":102,"deep":77,"expire":1700003600})";

// The two members differ when absent: no pit is made and none is stored, while the toolkit exists
// at level 0 and is written out.
TEST_F(SaveTest, ASaveWithoutTheMembersHasNoPitAndLevelZeroTools) {
    ASSERT_TRUE(Models::init(*save("")));
    EXPECT_EQ(Models::mining, nullptr);
    ASSERT_NE(Models::miningToolkit, nullptr);
    for (const MiningToolInfo& tool : Models::miningToolkit->getTools()) EXPECT_EQ(tool.getLevel(), 0);
    auto out = Models::getSaveDoc();
    EXPECT_FALSE(out->HasMember("mining"));
    ASSERT_TRUE(out->HasMember("tools"));
    // The pit opens fresh from the configuration.
    ASSERT_TRUE(Models::generateMining());
    ASSERT_NE(Models::mining, nullptr);
    EXPECT_EQ(Models::mining->getDeep(), 19);
    // With a pit already open the second call refuses, so it can't replace the player's progress
    // with a new pit.
    EXPECT_FALSE(Models::generateMining());
}

TEST_F(SaveTest, TheMembersComeBackAsTheyWereWritten) {
    // Each number here lies within its range, for instance 120 below the limit of 300 seconds, so
    // nothing is mended and the stored text can be compared exactly.
    const std::string mining = std::string(R"("mining":{"deep":42,"miners":[null,)") + kMiner +
                               R"(,null],"leaveTime":1699990000,"sinew":3,"sinewRecoverLeftSecond":120})";
    ASSERT_TRUE(Models::init(*save(mining + R"(,"tools":[{"level":3,"id":1002}])")));
    ASSERT_NE(Models::mining, nullptr);
    MiningInfo& m = *Models::mining;
    EXPECT_EQ(m.getDeep(), 42);
    ASSERT_EQ(m.getMiners().size(), 3u);
    EXPECT_EQ(m.getMiners()[0], nullptr);
    ASSERT_NE(m.getMiners()[1], nullptr);
    EXPECT_EQ(m.getMiners()[2], nullptr);
    EXPECT_EQ(m.getMiners()[1]->uid, 123456);
    EXPECT_EQ(m.getMiners()[1]->deep, 77);
    EXPECT_EQ(m.getMiners()[1]->getExpire(), 1700003600);
    EXPECT_EQ(m.getLeaveTime(), 1699990000);
    EXPECT_EQ(m.getSinew(), 3);
    EXPECT_EQ(m.getManualSinewRecoverLeftTime(), 120);
    EXPECT_EQ(Models::miningToolkit->getTool(1002)->getLevel(), 3);

    auto out = Models::getSaveDoc();
    EXPECT_EQ(text((*out)["mining"]), text((*save(mining))["mining"]));
    // The save named only tool 1002. The store writes all three in id order, the unnamed ones at
    // level 0.
    EXPECT_EQ(text((*out)["tools"]), R"([{"level":0,"id":1001},{"level":3,"id":1002},{"level":0,"id":1003}])");
}

TEST_F(SaveTest, AMinerWhoseCatchRanOutWhileAwayLeavesAtTheFirstTick) {
    const std::string mining = std::string(R"("mining":{"deep":20,"miners":[)") + kMiner + R"(]})";
    ASSERT_TRUE(Models::init(*save(mining)));
    // Loading alone doesn't remove the miner; the pit's timer does that below.
    ASSERT_NE(Models::mining->getMiners()[0], nullptr);
    // 1700000000 + 3600 is exactly the miner's expire value, so this also pins the boundary: a
    // catch is over at that second, not one later.
    miningtest::advanceClock(3600);
    Models::mining->startTimer();
    miningtest::tick(1.0f);
    EXPECT_EQ(Models::mining->getMiners()[0], nullptr);
    // TimerManager is a shared instance, so the pit has to stop its timer before the test lets go
    // of it.
    Models::mining->stopTimer();
}

TEST_F(SaveTest, UnreadableMembersFailTheLoadCleanly) {
    // Each fragment has a value of the wrong JSON type, such as an array for an object or a string
    // for a number. That fails the whole load, unlike a number out of range, which is mended.
    const char* broken[] = {
        R"("mining":[])",
        R"("mining":{"deep":"19"})",
        R"("mining":{"miners":{}})",
        R"("mining":{"leaveTime":"1"})",
        R"("mining":{"sinew":true})",
        R"("mining":{"sinewRecoverLeftSecond":"1"})",
        R"("tools":{})",
        R"("tools":[{"id":1001,"level":"2"}])",
    };
    // Loads a good pit first. Its depth of 33 must survive each failed load below, which shows
    // that a failure leaves the current model in place instead of half replacing it.
    ASSERT_TRUE(Models::init(*save(R"("mining":{"deep":33})")));
    for (const char* member : broken) {
        EXPECT_FALSE(Models::init(*save(member))) << member;
        ASSERT_NE(Models::mining, nullptr) << member;
        EXPECT_EQ(Models::mining->getDeep(), 33) << member;
    }
}

// One number out of its range never costs the save: each is mended to the nearest value play can
// reach, and the next store holds the mended value.
TEST_F(SaveTest, NumbersOutOfRangeAreMendedAndStoredMended) {
    // Must equal the fixture's clock, as a leaveTime in the future is cut back to it: 1700000001
    // becomes 1700000000.
    const long long now = 1'700'000'000;
    // A catch made now lasts at most 14400 seconds, four hours, so no stored catch may end after
    // 1700014400.
    const long long latestExpire = now + 14400;
    // The rows try values just past a limit and far past it. Depth 0 rises to 19, the depth of a
    // fresh pit; 2147483648 is one more than an int holds and drops to 2147483647; 1.5 loses its
    // fraction. 1e308 is a valid JSON number that fits no integer type, so it has to be limited
    // before any conversion.
    struct Case {
        const char* member;   // the save's member, with VALUE where the hostile number goes
        // Points into the stored save, not the loaded one. In the last row the bad element is
        // skipped, yet index 1 is still tool 1002, because the store lists the tools by id.
        const char* pointer;  // where it is read back in the stored save
        const char* value;
        // Wide enough for the times as well as the int limits. A uid may be negative, so -1e308
        // ends at the lowest int and not at 0.
        long long mended;
    } cases[] = {
        {R"("mining":{"deep":VALUE})", "/mining/deep", "-5", 19},
        {R"("mining":{"deep":VALUE})", "/mining/deep", "0", 19},
        {R"("mining":{"deep":VALUE})", "/mining/deep", "2147483648", 2147483647},
        {R"("mining":{"deep":VALUE})", "/mining/deep", "1e308", 2147483647},
        {R"("mining":{"deep":VALUE})", "/mining/deep", "-1e308", 19},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "-1", 0},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "1.5", 1},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "1700000001", now},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "9223372036854775807", now},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "1e308", now},
        {R"("mining":{"leaveTime":VALUE})", "/mining/leaveTime", "-1e308", 0},
        {R"("mining":{"sinew":VALUE})", "/mining/sinew", "-1", 0},
        {R"("mining":{"sinew":VALUE})", "/mining/sinew", "0", 0},
        {R"("mining":{"sinew":VALUE})", "/mining/sinew", "1e308", 2147483647},
        {R"("mining":{"sinew":VALUE})", "/mining/sinew", "-1e308", 0},
        {R"("mining":{"sinewRecoverLeftSecond":VALUE})", "/mining/sinewRecoverLeftSecond", "-1", 0},
        {R"("mining":{"sinewRecoverLeftSecond":VALUE})", "/mining/sinewRecoverLeftSecond", "301", 300},
        {R"("mining":{"sinewRecoverLeftSecond":VALUE})", "/mining/sinewRecoverLeftSecond", "2147483647", 300},
        {R"("mining":{"sinewRecoverLeftSecond":VALUE})", "/mining/sinewRecoverLeftSecond", "1e308", 300},
        // A caught miner's members: its catch runs out no later than one made now.
        {R"("mining":{"miners":[{"uid":5,"expire":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/expire", "-1",
         0},
        {R"("mining":{"miners":[{"uid":5,"expire":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/expire",
         "9223372036854775807", latestExpire},
        {R"("mining":{"miners":[{"uid":5,"expire":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/expire",
         "1e308", latestExpire},
        {R"("mining":{"miners":[{"uid":5,"deep":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/deep", "-7", 0},
        {R"("mining":{"miners":[{"uid":5,"deep":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/deep", "1e308",
         2147483647},
        {R"("mining":{"miners":[{"uid":5,"score":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/score", "-1",
         0},
        {R"("mining":{"miners":[{"uid":VALUE,"profile":{"cfgId":20002}}]})", "/mining/miners/0/uid", "-1e308",
         -2147483648LL},
        // A tool's level is one of its levels (0 to 4).
        {R"("tools":[{"id":1001,"level":VALUE}])", "/tools/0/level", "-1", 0},
        {R"("tools":[{"id":1001,"level":VALUE}])", "/tools/0/level", "5", 4},
        {R"("tools":[{"id":1001,"level":VALUE}])", "/tools/0/level", "2147483647", 4},
        {R"("tools":[{"id":1001,"level":VALUE}])", "/tools/0/level", "1e308", 4},
        {R"("tools":[{"id":1001,"level":VALUE}])", "/tools/0/level", "-1e308", 0},
        // An id past every tool's selects none: the element is left out, the others read.
        {R"("tools":[{"id":VALUE,"level":3},{"id":1002,"level":2}])", "/tools/1/level", "1e308", 2},
    };
    for (const auto& c : cases) {
        std::string member = c.member;
        // Swaps the five letters of the placeholder for the bare number, unquoted, so the loader
        // meets a number and not a string.
        member.replace(member.find("VALUE"), 5, c.value);
        SCOPED_TRACE(member);
        ASSERT_TRUE(Models::init(*save(member)));
        auto out = Models::getSaveDoc();
        // Get returns null when the path leads nowhere, for example when a miner's slot was stored
        // as null, so the check below must precede any use.
        const rapidjson::Value* stored = rapidjson::Pointer(c.pointer).Get(*out);
        ASSERT_NE(stored, nullptr) << text(*out);
        // A mended value must be stored as an integer; GetInt64 may not be called on a double.
        ASSERT_TRUE(stored->IsInt64()) << text(*stored);
        EXPECT_EQ(stored->GetInt64(), c.mended);
    }
}

// Slots past what the player can buy (2 given, 4 bought) are dropped, empty ones first.
TEST_F(SaveTest, SlotsPastTheCapacityTableAreDroppedEmptyOnesFirst) {
    std::string miners;
    // Nine slots with friends at 3 and 8. Three must go to reach six, and seven are empty, so both
    // friends stay, even the one whose index lies past the capacity.
    for (int i = 0; i < 9; ++i) miners += i == 3 || i == 8 ? std::string(kMiner) + "," : "null,";
    // Drops the comma after the last element, which JSON doesn't allow.
    miners.pop_back();
    ASSERT_TRUE(Models::init(*save(R"("mining":{"miners":[)" + miners + "]}")));
    const auto& slots = Models::mining->getMiners();
    ASSERT_EQ(slots.size(), 6u);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](auto& m) { return m != nullptr; }), 2);
    // Caught friends past the capacity too: the first six slots stay.
    std::string full;
    // Eight friends and no empty slot to give up, so two of them are lost. They are copies with
    // one uid, which the loader doesn't merge.
    for (int i = 0; i < 8; ++i) full += std::string(kMiner) + ",";
    full.pop_back();
    ASSERT_TRUE(Models::init(*save(R"("mining":{"miners":[)" + full + "]}")));
    EXPECT_EQ(Models::mining->getMiners().size(), 6u);
    auto out = Models::getSaveDoc();
    EXPECT_EQ((*out)["mining"]["miners"].Size(), 6u);
}

// A friend caught in a game whose tables know figures this one lacks: the slot is empty, the save reads.
TEST_F(SaveTest, AMinerTheTablesCannotDressLeavesItsSlotEmpty) {
    // The first miner has an unknown figure, the second a known figure with an unknown decoration.
    // The good miner behind each shows that reading goes on and that slots keep their positions.
    for (const char* miner : {R"({"uid":5,"profile":{"cfgId":99999999}})",
                              R"({"uid":5,"profile":{"cfgId":20002,"decorations":{"1":424242}}})"}) {
        ASSERT_TRUE(Models::init(*save(std::string(R"("mining":{"miners":[)") + miner + "," + kMiner + "]}"))) << miner;
        ASSERT_EQ(Models::mining->getMiners().size(), 2u);
        EXPECT_EQ(Models::mining->getMiners()[0], nullptr);
        ASSERT_NE(Models::mining->getMiners()[1], nullptr);
        EXPECT_EQ(Models::mining->getMiners()[1]->uid, 123456);
    }
}

TEST_F(SaveTest, OddMinersLeaveTheirSlotsEmpty) {
    // Elements that are not objects, and a miner without a profile, are empty slots.
    const std::string mining =
        R"("mining":{"miners":[1,"x",{"uid":8,"expire":"soon"},[],)" + std::string(kMiner) + "]}";
    ASSERT_TRUE(Models::init(*save(mining)));
    ASSERT_EQ(Models::mining->getMiners().size(), 5u);
    // In order: a number, a string, an object without a profile, and an array. The object's
    // unreadable expire doesn't fail the load either.
    for (int slot : {0, 1, 2, 3}) EXPECT_EQ(Models::mining->getMiners()[slot], nullptr) << "slot " << slot;
    ASSERT_NE(Models::mining->getMiners()[4], nullptr);
    EXPECT_EQ(Models::mining->getMiners()[4]->uid, 123456);
    // The emptied slots count as free for a new catch, and uid 8, named only in a dropped element,
    // isn't taken for a working miner.
    EXPECT_TRUE(Models::mining->isAbleToCatch());
    EXPECT_FALSE(Models::mining->getMinerIsWorking(8));
}

TEST_F(SaveTest, FriendsListKeepsTheDefaultMinerAndDropsUnreadableSnapshots) {
    ASSERT_TRUE(Models::init(*save(R"("mining":{})")));
    MiningInfo& m = *Models::mining;
    // Of the five elements only 123456 and 10 can be read: 7 has no profile, 9 has an unknown
    // figure, and 3 is no object. With the default miner in front that makes three.
    auto reply = parse(std::string("[") + kMiner + R"(,{"uid":7},{"uid":9,"profile":{"cfgId":99999999}},3,)" +
                       R"({"uid":10,"profile":{"cfgId":20002}}])");
    m.setFriendsMiner(*reply);
    ASSERT_EQ(m.getFriendsMiners().size(), 3u);
    EXPECT_EQ(m.getFriendsMiners()[0], m.getDefaultMiner());
    EXPECT_EQ(m.getFriendsMiners()[1]->uid, 123456);
    EXPECT_EQ(m.getFriendsMiners()[2]->uid, 10);
    // Neither reply is an array. The list is still rebuilt and not kept, so the friends from the
    // earlier reply go and the default miner stays alone.
    for (const char* other : {"null", "{}"}) {
        m.setFriendsMiner(*parse(other));
        ASSERT_EQ(m.getFriendsMiners().size(), 1u) << other;
        EXPECT_EQ(m.getFriendsMiners()[0]->uid, 19910424);
    }
}

// Without a source of its own the pit makes its default miner from the packaged file, and from the
// file as it is now when an update has changed it since the last load.
TEST_F(SaveTest, TheDefaultMinerIsTheOneThePackagedFileNowHolds) {
    MiningInfo::defaultMinerSource() = nullptr;
    // Builds a new pit on each call, apart from the registry's, so the score tells what a load at
    // this moment would get.
    auto scoreOfDefaultMiner = [] {
        MiningInfo pit;
        pit.initWithConfigure();
        EXPECT_EQ(pit.getDefaultMiner()->uid, MinerInfo::kDefaultMinerUid);
        return pit.getDefaultMiner()->score;
    };
    // Read before any update file exists, as the value the last case must return to.
    const int packaged = scoreOfDefaultMiner();
    // An update's files are found before the packaged ones.
    auto& files = engine::Files::instance();
    // The Files instance is shared with other tests, so its search order is kept here and put back
    // at the end.
    const std::vector<std::string> searched = files.searchPaths();
    files.addSearchPath(writable, true);
    ASSERT_TRUE(files.createDirectory(writable + "configures"));
    const std::string file = writable + MiningInfo::kDefaultMinerFile;
    // The cases build on each other and must run in this order: the second stores the same content
    // again, the third replaces it, and the last removes the file they left. A pit that kept the
    // first miner it read would still answer 31 where 45 is due.
    const struct {
        const char* name;
        const char* file;  // null: the update's file taken away
        int score;
    } cases[] = {
        {"an update's miner", R"({"score":31,"profile":{"cfgId":20002,"name":"Sue","decorations":{}}})", 31},
        {"read again unchanged", R"({"score":31,"profile":{"cfgId":20002,"name":"Sue","decorations":{}}})", 31},
        {"another update", R"({"score":45,"profile":{"cfgId":20002,"name":"Sam","decorations":{}}})", 45},
        {"the update gone: the packaged miner again", nullptr, packaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            // Starts as false, so a store that never reports success counts as failed.
            bool written = false;
            JsonLoader::store(*parse(c.file), file, &written);
            ASSERT_TRUE(written);
        } else {
            ASSERT_TRUE(files.removeFile(file));
        }
        EXPECT_EQ(scoreOfDefaultMiner(), c.score);
    }
    files.setSearchPaths(searched);
}

}  // namespace
