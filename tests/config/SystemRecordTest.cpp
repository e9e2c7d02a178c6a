/*
 * Checks how SystemCfg reads its settings, many of which are wrapped in an object such as
 * {"value": 30}. Some settings are ids that reading turns into pointers, found in the tables
 * Configures points to. The fixture therefore installs its own small tables before any readInto
 * call and puts the former ones back afterwards. An id missing from those tables makes the read
 * throw.
 */
#include <gtest/gtest.h>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

// SystemCfg looks ids up in the floor, resident and decoration tables; give it small ones.
class SystemCfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The former pointers are kept before they are replaced, as the tables are static and
        // shared with other tests.
        savedFloors = Configures::floors;
        savedResidents = Configures::residents;
        savedDecorates = Configures::decorates;
        // The maps hold addresses of the fixture's own records. The records stay default-built,
        // since the tests compare only addresses.
        floors = {{40001, &rough}, {50001, &decorating}, {60001, &warehouse}, {70001, &vip}};
        residents = {{10001, &guest}, {10002, &avatar}};
        decorates = {{201, &hat}};
        Configures::floors = &floors;
        Configures::residents = &residents;
        Configures::decorates = &decorates;
    }
    void TearDown() override {
        // The fixture's maps die with it, so leaving them installed would leave dangling pointers
        // in Configures.
        Configures::floors = savedFloors;
        Configures::residents = savedResidents;
        Configures::decorates = savedDecorates;
    }

    FloorCfg rough, decorating, warehouse, vip;
    ResidentCfg guest, avatar;
    DecorateCfg hat;
    std::map<int, FloorCfg*> floors;
    std::map<int, ResidentCfg*> residents;
    std::map<int, DecorateCfg*> decorates;
    std::map<int, FloorCfg*>* savedFloors = nullptr;
    std::map<int, ResidentCfg*>* savedResidents = nullptr;
    std::map<int, DecorateCfg*>* savedDecorates = nullptr;
};

TEST_F(SystemCfgTest, WrappedNumbersDefaultsAndZeros) {
    // A missing member keeps its default (100 or 1), while a wrapper without "value" sets the
    // number to 0.
    struct Case {
        const char* json;
        int saveVersion;
        int recover;
    } cases[] = {
        {R"({})", 100, 1},
        {R"({"saveVersion": {}})", 0, 1},
        {R"({"saveVersion": {"value": 101}})", 101, 1},
        {R"({"miningManualSinewRecoverSec": {"value": 30}})", 100, 30},
        {R"({"miningManualSinewRecoverSec": {"other": 30}})", 100, 0},
    };
    for (const auto& c : cases) {
        SystemCfg s;
        readInto(s, c.json);
        EXPECT_EQ(s.saveVersion, c.saveVersion) << c.json;
        EXPECT_EQ(s.miningManualSinewRecoverSec, c.recover) << c.json;
        EXPECT_EQ(s.snapshotVersion, 100);
        // Both genders have an entry even when the text names none.
        EXPECT_EQ(s.userInitResidentIds.size(), 2u);
    }
}

TEST_F(SystemCfgTest, FloorIdsAndGuestsAreCheckedLookups) {
    SystemCfg s;
    // Repeated keys keep their first value: guest "4" stays 10001 and section "1" stays 30 to 60.
    // A section with one number, [5], gets 0 as its second.
    readInto(s, R"({"roughCfgId": 40001, "decoratingFloorCfgId": 50001, "warehouseCfgId": 60001, "vipRoomCfgId": 70001,
        "elevatorTaskResidentCfgIds": {"ids": {"4": 10001, "4": 10002}},
        "elevatorTaskDelaySecondSection": {"sections": {"1": [30, 60], "4": [5], "1": [1, 2]}}})");
    EXPECT_EQ(s.roughCfgId, &rough);
    EXPECT_EQ(s.vipRoomCfgId, &vip);
    EXPECT_EQ(s.elevatorTaskResidentCfgIds.at(ElevatorTaskType(4)), &guest);
    EXPECT_EQ(s.elevatorTaskDelaySecondSection.at(ElevatorTaskType(1)), (std::pair<int64_t, int64_t>(30, 60)));
    EXPECT_EQ(s.elevatorTaskDelaySecondSection.at(ElevatorTaskType(4)), (std::pair<int64_t, int64_t>(5, 0)));

    // Each text fails a different lookup: an unknown floor, an unknown guest, an unknown
    // decoration on a known resident, and an entry with no id.
    for (const char* bad : {R"({"roughCfgId": 1})", R"({"elevatorTaskResidentCfgIds": {"ids": {"4": 99}}})",
                            R"({"userInitResidentIds": {"1": [{"id": 10001, "decorations": {"1": 999}}]}})",
                            R"({"userInitResidentIds": {"1": [{}]}})"}) {
        SystemCfg t;
        try {
            readInto(t, bad);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are
            // still tried.
            ADD_FAILURE() << "no throw: " << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "map::at:  key not found") << bad;
        }
    }
}

TEST_F(SystemCfgTest, HiringCountsKeepTheFirstMember) {
    SystemCfg s;
    // The second object is ignored whole, so "normal" stays 3 and "ad": 9 has no effect. The type
    // that the first object does not name is still present, with 0.
    readInto(s, R"({"employResidentCount": {"normal": 3, "fair": 5}, "employResidentCount": {"normal": 9, "ad": 9}})");
    EXPECT_EQ(s.employResidentCount,
              (std::map<EmployType, int64_t>{{EmployType(1), 3}, {EmployType(2), 0}, {EmployType(3), 5}}));
}

TEST_F(SystemCfgTest, AvatarsByGenderAppend) {
    SystemCfg s;
    // Key "2" fills the girls' list, and the second object adds to it, giving 2 entries. Key "3"
    // is skipped before any lookup; otherwise its resident 5, which is not in the table, would
    // make the read throw.
    readInto(s, R"({"userInitResidentIds": {"2": [{"id": 10002, "decorations": {"1": 201}}], "3": [{"id": 5}]},
                    "userInitResidentIds": {"2": [{"id": 10001, "decorations": {}}]}})");
    EXPECT_TRUE(s.userInitResidentIds.at(GenderType_Boy).empty());
    const auto& women = s.userInitResidentIds.at(GenderType_Girl);
    ASSERT_EQ(women.size(), 2u);
    EXPECT_EQ(women[0]->resident, &avatar);
    EXPECT_EQ(women[0]->decorations.at(1), &hat);
    EXPECT_TRUE(women[1]->decorations.empty());
}

TEST_F(SystemCfgTest, OddMembers) {
    SystemCfg s;
    // 2.9 is cut to 2, and the two interval lists join into one. The rate inside adsFloor goes to
    // s.rate and leaves decorateRate at 0. A single number for a pair leaves its second half 0.
    readInto(s, R"({"minerScoopDelay": {"value": 2.9}, "localPushIntervals": {"value": [3600, 7200]},
                    "localPushIntervals": {"value": [1]}, "adsFloor": {"rate": 30},
                    "randomTaskGenerateSec": {"value": [60]}})");
    EXPECT_EQ(s.minerScoopDelay, 2);
    EXPECT_EQ(s.localPushIntervals, (std::vector<int>{3600, 7200, 1}));
    EXPECT_EQ(s.rate, 30);
    EXPECT_EQ(s.decorateRate, 0);
    EXPECT_EQ(s.randomTaskGenerateSec, (std::pair<int, int>(60, 0)));
    SystemCfg neg;
    // -1.5 is cut toward zero to -1, and this floor count is wrapped under "floorCount" instead of
    // "value".
    readInto(neg, R"({"minerScoopDelay": {"value": -1.5}, "activateBasementNeedFloorCount": {"floorCount": 7}})");
    EXPECT_EQ(neg.minerScoopDelay, -1);
    EXPECT_EQ(neg.activateBasementNeedFloorCount, 7);
}

}  // namespace
