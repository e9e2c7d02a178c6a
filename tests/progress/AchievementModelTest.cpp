/*
 * Checks how achievement records count, finish, pay out, move along their chain and survive a
 * save, first on single records and then in the model of a loaded game. A record starts locked,
 * becomes underway, finishes when its conditions hold, and on its reward goes on to the next level
 * or ends as received. Chains come from small JSON texts, and records point at the level
 * configuration inside them, so the chains must outlive the records. Tests with their own chains
 * swap the table before loading the game and clear the models before the chains go away.
 */
#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "TowerSave.h"
#include "progress/AchievementInfo.h"
#include "progress/AchievementProgressInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"
#include "tower/WarehouseInfo.h"

using namespace progresstest;

namespace {

// One condition and the events sent to it in order, as pairs of value and flag. The last two
// fields are the expected counter and whether the record ends up finished.
struct KindCase {
    const char* name;
    int kind;
    int target;
    std::vector<std::pair<int, bool>> events;
    int counter;
    bool finished;
};

}  // namespace

class AchievementRecordTest : public ProgressFixture {};

// Kinds 1 and 2 add values up without a cap, so 3 + 4 gives 7 against a target of 5. Kind 4
// replaces the counter, so 2 and then 1 leaves 1. Kind 3 takes the value if it equals the target
// and the flag is set, goes to 0 on a false flag, and ignores other values.
TEST_F(AchievementRecordTest, EachConditionKindMovesItsCounterAndFinishesByItsRule) {
    const std::vector<KindCase> cases = {
        {"kind 1 sums", 1, 5, {{3, true}, {4, true}}, 7, true},
        {"kind 2 sums", 2, 5, {{3, true}, {1, true}}, 4, false},
        {"kind 4 keeps the latest", 4, 3, {{2, true}, {1, true}}, 1, false},
        {"kind 4 holds at its target", 4, 3, {{1, true}, {3, true}}, 3, true},
        {"kind 3 false flag clears", 3, 2001, {{2001, false}}, 0, false},
        {"kind 3 other values ignored", 3, 2001, {{2002, true}}, 0, false},
        {"kind 3 equal with flag holds", 3, 2001, {{2002, true}, {2001, true}}, 2001, true},
        {"unknown kind never holds", 7, 0, {{10, true}}, 0, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Chains chains("{\"1\": [" + level(100, 15, c.kind, c.target) + "]}");
        AchievementProgressInfo record;
        record.initWithConfigure(chains.map[1][0]);
        // Needed before the events: a locked record still counts but can't finish.
        record.setUnderway();
        for (auto [value, flag] : c.events) record.updateProgress(0, value, flag);
        EXPECT_EQ(record.values[0], c.counter);
        EXPECT_EQ(record.state == AchievementState_Finished, c.finished);
        // The condition's own answer must agree with the record's state. For the unknown kind this
        // matters most: its counter 0 equals its target 0, and it must still not count as met.
        EXPECT_EQ(record.getIsConditionFinish(0), c.finished);
    }
}

// The target is 2. The events 0, 2 and 3 leave the counter at 0, 2 and 5: it finishes at the
// second and keeps counting after that.
TEST_F(AchievementRecordTest, FinishedRecordKeepsCountingAndFinishesOnce) {
    Chains chains("{\"1\": [" + level(100, 25, 1, 2) + "]}");
    gamedata::PostLog<AchievementProgressStatus> posts({0, 1, 2});
    AchievementProgressInfo record;
    record.initWithConfigure(chains.map[1][0]);
    record.setUnderway();
    // Cleared by hand so that the next call alone decides the flag. The flag is global, and
    // earlier steps may have set it.
    ModelBaseInfo::_bDirty = false;
    record.updateProgress(0, 0, true);
    EXPECT_FALSE(ModelBaseInfo::_bDirty) << "nothing changed";
    record.updateProgress(0, 2, true);
    EXPECT_TRUE(ModelBaseInfo::_bDirty) << "progress is saved even when no other model changes";
    record.updateProgress(0, 3, true);
    EXPECT_EQ(record.values[0], 5);
    EXPECT_EQ(record.state, AchievementState_Finished);
    // Each code appears once although the last event came after the target was reached, so
    // finishing is reported a single time. The statistics event is likewise sent once.
    EXPECT_EQ(posts.codes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(statsEvents(), (std::vector<std::string>{"10100 0 0 0 0"}));
    // A locked record counts summed kinds too, but cannot finish.
    AchievementProgressInfo locked;
    locked.initWithConfigure(chains.map[1][0]);
    locked.updateProgress(0, 9, true);
    EXPECT_EQ(locked.values[0], 9);
    EXPECT_EQ(locked.state, AchievementState_Locked);
    // The level has one condition, so index 1 is outside the counters and must throw instead of
    // writing past them.
    EXPECT_THROW(record.updateProgress(1, 1, true), std::out_of_range);
}

// Both conditions start at 1 and need 3; an event of 4 brings each to 5. On the next level the
// kind 1 counter keeps its 5, while the kind 2 counter goes back to its start value of 1.
TEST_F(AchievementRecordTest, NextLevelCarriesKindOneCountersAndRestartsTheOthers) {
    auto two = [](int id) {
        return "{\"cfgid\": " + std::to_string(id) +
               ", \"condition\": [{\"type\": 25, \"conditiontype\": 1, \"initValue\": 1, \"condition\": 3},"
               "{\"type\": 25, \"conditiontype\": 2, \"initValue\": 1, \"condition\": 3}]}";
    };
    Chains chains("{\"1\": [" + two(1) + "," + two(2) + "]}");
    AchievementProgressInfo record;
    record.initWithConfigure(chains.map[1][0]);
    record.setUnderway();
    record.updateProgress(0, 4, true);
    record.updateProgress(1, 4, true);
    ASSERT_EQ(record.state, AchievementState_Finished);
    record.receiveReward();
    // Taking the reward doesn't move the record yet. With another level ahead it is locked, and
    // setToNextProgress does the step and starts that level.
    EXPECT_EQ(record.state, AchievementState_Locked);
    record.setToNextProgress();
    EXPECT_EQ(record.progress, 1u);
    EXPECT_EQ(record.cfg, chains.map[1][1]);
    EXPECT_EQ(record.values, (AchievementProgressInfo::Counters{5, 1}));
    EXPECT_EQ(record.state, AchievementState_Underway);
    record.receiveReward();
    // No level follows the second one, so the record ends as received instead of being locked for
    // a next step.
    EXPECT_EQ(record.state, AchievementState_Received);
}

TEST_F(AchievementRecordTest, SavedRecordReadsBackAndBadIndexesAreMended) {
    Chains chains("{\"1\": [" + level(100, 25, 1, 9) + "," + level(101, 25, 1, 19) + "]}");
    AchievementProgressInfo record;
    record.initWithConfigure(chains.map[1][0]);
    record.setUnderway();
    record.updateProgress(0, 4, true);
    rapidjson::Document doc;
    // The value takes its memory from the document's allocator, so the document has to live as
    // long as the value is used.
    auto value = record.getJsonValue(doc.GetAllocator());
    // Compared as text, so member names and their order are fixed too. The level is stored both as
    // its index in the chain and as its id.
    EXPECT_EQ(JsonLoader::jsonToStr(*value), "{\"state\":0,\"progress\":0,\"cfgId\":100,\"finishedCount\":[4]}");

    AchievementProgressInfo back;
    // The chain is passed in because the saved form holds just an index and an id; the record
    // needs the chain to point at its level again.
    back.initWithJson(*value, chains.map[1]);
    EXPECT_EQ(back.cfg, chains.map[1][0]);
    EXPECT_EQ(back.values, record.values);
    EXPECT_EQ(back.state, record.state);

    // A counter list shorter than the level's conditions starts the missing one at its start value.
    AchievementProgressInfo shortList;
    shortList.initWithJson(*gamedata::parse("{\"state\": 0, \"progress\": 1}"), chains.map[1]);
    EXPECT_EQ(shortList.cfg, chains.map[1][1]);
    EXPECT_EQ(shortList.values, (AchievementProgressInfo::Counters{0}));

    // An index outside the chain stands on its nearest level; a state outside the four on the
    // nearest state.
    struct Mended {
        const char* saved;
        std::size_t level;
        AchievementState state;
    };
    // The chain has the levels 0 and 1, so 2, the largest 64-bit number and 1e308 all land on 1,
    // and -1 on 0. States run from Underway at 0 to Locked at 3, so 4 becomes Locked. In C++,
    // converting 1e308 to an integer is undefined, so such values need limiting before the
    // conversion.
    for (const Mended& m : {Mended{"{\"progress\": 2, \"state\": 4}", 1, AchievementState_Locked},
                            Mended{"{\"progress\": 18446744073709551615, \"state\": 2}", 1, AchievementState_Received},
                            Mended{"{\"progress\": 1e308, \"state\": 1e308}", 1, AchievementState_Locked},
                            Mended{"{\"progress\": -1, \"state\": -1}", 0, AchievementState_Underway}}) {
        AchievementProgressInfo r;
        ASSERT_NO_THROW(r.initWithJson(*gamedata::parse(m.saved), chains.map[1])) << m.saved;
        EXPECT_EQ(r.cfg, chains.map[1][m.level]) << m.saved;
        EXPECT_EQ(r.state, m.state) << m.saved;
        // None of these texts has a counter list, yet the record must have one counter per
        // condition, or later updates would index out of range.
        EXPECT_EQ(r.values.size(), r.cfg->condition.size());
    }
}

class AchievementInfoTest : public ProgressFixture {};

TEST_F(AchievementInfoTest, NewGameGetsEveryChainAndLockedOnesStartWhenFloorsAreBuilt) {
    loadNewGame();
    AchievementInfo& model = *Models::achievements;
    EXPECT_EQ(model.getRecords().size(), Configures::achievements->size());
    const int floors = Models::building->getFloorCount();
    AchievementProgressInfo* waiting = nullptr;
    for (auto& [key, record] : model.getRecords()) {
        // The limit is inclusive: a chain that asks for exactly the present number of floors is
        // already underway.
        const bool locked = record.cfg->unlock > floors;
        EXPECT_EQ(record.state == AchievementState_Locked, locked) << key;
        // Points into the model's own container, so the check at the end sees the same record
        // after unlocking.
        if (locked && !waiting) waiting = &record;
    }
    ASSERT_NE(waiting, nullptr) << "the data set has a chain that waits for floors";
    growTo(waiting->cfg->unlock);
    // The test unlocks explicitly after growing the tower, then expects the waiting record to have
    // started.
    model.unlockAchievements();
    EXPECT_TRUE(waiting->getIsUnderway());
}

TEST_F(AchievementInfoTest, GroupsComeInTheOrderFirstMetAndFinishedCountsReceivedOnes) {
    // The second argument maps chains to groups: 1 and 3 are in group 0, 2 in group 5 and 4 in
    // group 300. Group 0 is met twice but listed once.
    Chains chains("{\"1\": [" + level(1, 25, 1, 99) + "], \"2\": [" + level(2, 25, 1, 99) + "], \"3\": [" +
                      level(3, 25, 1, 99) + "], \"4\": [" + level(4, 25, 1, 99) + "]}",
                  {{1, 0}, {2, 5}, {3, 0}, {4, 300}});
    ChainSwap swap(Configures::achievements, &chains.map);
    loadNewGame();
    AchievementInfo& model = *Models::achievements;
    EXPECT_EQ(model.getCurrentAchievementGroups(), (std::vector<int>{0, 5, 300}));
    EXPECT_EQ(model.getAchievementsByGroup(0),
              (std::vector<AchievementProgressInfo*>{model.getRecord(1), model.getRecord(3)}));
    // States are set directly to tell two questions apart. The count takes received records, here
    // chain 2 alone, while the question per group looks for finished ones waiting for their
    // reward: chain 3 in group 0, none in group 5.
    model.getRecord(2)->state = AchievementState_Received;
    model.getRecord(3)->state = AchievementState_Finished;
    EXPECT_EQ(model.getFinishedAchievementCount(), 1);
    EXPECT_TRUE(model.getIsFinishedAnyAchievement(0));
    EXPECT_FALSE(model.getIsFinishedAnyAchievement(5));
    // Must run before the function ends: the records point into the local chains, which are
    // destroyed on return.
    Models::clear();
}

TEST_F(AchievementInfoTest, ClaimedLevelWaitingForFloorsIsNeverPaidTwice) {
    // The second level needs more floors than the tower has when it is claimed.
    Chains chains(
        "{\"7\": [" + level(70, 45, 1, 1, 0) + "," + level(71, 45, 1, 2, 9) + "," + level(72, 45, 1, 9, 9) + "]}",
        {{7, 3}});
    ChainSwap swap(Configures::achievements, &chains.map);
    loadNewGame();
    AchievementInfo& model = *Models::achievements;
    AchievementProgressInfo* record = model.getRecord(7);
    record->updateProgress(0, 1, true);
    ASSERT_EQ(record->state, AchievementState_Finished);
    model.receiveReward(record);
    EXPECT_EQ(record->progress, 1u);
    EXPECT_EQ(record->state, AchievementState_Underway);
    // The counter carries over as the kind is 1, so this event makes it 1 + 1 = 2, the target of
    // the second level.
    record->updateProgress(0, 1, true);
    ASSERT_EQ(record->state, AchievementState_Finished);
    model.receiveReward(record);
    // The index moves on at the claim itself, even though the record has to wait as locked. If it
    // stayed at 1 until the floors were there, unlocking would start the paid level again.
    EXPECT_EQ(record->progress, 2u);
    EXPECT_EQ(record->state, AchievementState_Locked);
    growTo(9);
    model.unlockAchievements();
    EXPECT_EQ(record->progress, 2u);
    EXPECT_EQ(record->state, AchievementState_Underway) << "the third level starts, the second is not offered again";
    // The total survives the wait as well: the third level starts from 2 towards its target of 9.
    EXPECT_EQ(record->values[0], 2);
    Models::clear();
}

TEST_F(AchievementInfoTest, RecordsWithoutAChainAreDroppedAndTheMemberReadsBack) {
    loadNewGame();
    AchievementProgressInfo* first = &Models::achievements->getRecords().begin()->second;
    first->updateProgress(0, 1, true);
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(doc->HasMember("achievement"));
    // Taken as text before the stray record is added, since that changes the same member in place.
    const std::string written = JsonLoader::jsonToStr((*doc)["achievement"]);
    rapidjson::Value stray(rapidjson::kObjectType);
    stray.AddMember("state", 0, doc->GetAllocator());
    (*doc)["achievement"].AddMember("999", stray, doc->GetAllocator());
    // An unknown chain id must not make loading fail: the record is left out, the others load, and
    // saving again gives the text from before the stray was added.
    ASSERT_TRUE(Models::init(*doc));
    EXPECT_EQ(Models::achievements->getRecord(999), nullptr);
    auto again = Models::getSaveDoc();
    EXPECT_EQ(JsonLoader::jsonToStr((*again)["achievement"]), written);
}

// Events that stand for the tower as it is are read from it, not counted: the warehouse's level,
// every shop's staffing in floor order, every decorated floor's design and the one being made.
TEST_F(AchievementInfoTest, UnderwayRecordsReadTheWarehouseTheShopsAndTheDecoratedFloorsFromTheTower) {
    // Targets of 1000000 lie far above the sums reached here, so these records stay underway. The
    // last chain needs 99 floors and is there to stay locked.
    Chains chains("{\"10\": [" + level(100, 10, 2, 1000000) + "], \"35\": [" + level(350, 35, 4, 1000000) +
                  "], \"20\": [" + staffedShopLevel(200, 10002) + "], \"22\": [" + staffedShopLevel(220, 10001) +
                  "], \"11\": [" + level(110, 10, 2, 1000000, 99) + "]}");
    ChainSwap swap(Configures::achievements, &chains.map);
    // The floors go into the save data before loading, because the counters are expected to be
    // right straight after the load, without any event.
    addSellingShops(*newGame, 600, 1200, 100, 100);
    addDecoratingFloor(*newGame, 10003, 900);
    loadNewGame();
    AchievementInfo& model = *Models::achievements;
    ASSERT_EQ(Models::building->getFloor(3)->getFloorCfg()->id, 20001);
    // The design ids themselves are added up: 20001 + 10001 + 10002 + 10003 = 50007. A floor
    // counted twice or left out would change the sum.
    EXPECT_EQ(model.getRecord(10)->values[0], 20001 + 10001 + 10002 + 10003)
        << "the house, both shops and the shop being made; the warehouse, the VIP room and the rough floor not";
    ASSERT_NE(Models::building->getWarehouse()->getLevel(), nullptr);
    EXPECT_EQ(model.getRecord(35)->values[0], Models::building->getWarehouse()->getLevel()->id);

    // The second shop staffed, the first on one post only.
    const ResidentCfg* cfg = Configures::residents->begin()->second;
    // Locals handed over by address. They are declared before the models are cleared at the end,
    // so they outlive the shops that employ them.
    ResidentInfo a(cfg), b(cfg), c(cfg);
    Models::building->getShop(6)->hireWorker(&a, ShopWorkerPostion_Buyer);
    Models::building->getShop(6)->hireWorker(&b, ShopWorkerPostion_Seller);
    Models::building->getShop(5)->hireWorker(&c, ShopWorkerPostion_Buyer);
    AchievementProgressInfo* second = model.getRecord(20);
    AchievementProgressInfo* first = model.getRecord(22);
    // Set by hand to the value of a fully staffed shop. Dropping to 0 below shows that the update
    // reads the tower again and clears an outdated counter.
    first->values[0] = 10001;
    model.updateAchievementProgress(second);
    model.updateAchievementProgress(first);
    // Both posts in the shop on floor 6 are taken, so the counter takes that shop's design id,
    // which is the target.
    EXPECT_EQ(second->values[0], 10002);
    EXPECT_EQ(first->values[0], 0) << "a post is free";

    // Only an underway record is read: a locked one keeps its counters.
    AchievementProgressInfo* locked = model.getRecord(11);
    ASSERT_EQ(locked->state, AchievementState_Locked);
    // A value the tower could not give: reading it, as for chain 10, would yield 50007, so an
    // unchanged 7 shows that the update passed the locked record by.
    locked->values[0] = 7;
    model.updateAchievementProgress(locked);
    EXPECT_EQ(locked->values[0], 7);
    Models::clear();
}
