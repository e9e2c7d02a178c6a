/*
 * Runs the loader of Configures on tables held in memory and checks the order of loading, the
 * handling of repeated keys, the links between records, the merge of an update and the errors that
 * escape. A test edits the fixture's texts, calls init() and then reads the static maps through
 * cfgAt(). Those maps outlive a test and a second init() reads nothing, so clear() has to come
 * before a reload. After a failed load, lastLoadingFile() and lastLoadingMember() tell where it
 * stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

// Serves the tables from memory and records the order in which they are asked for.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configures::clear();
        // An empty object is enough for a table to load, so a test fills in just the tables it is
        // about.
        for (const std::string& name : Configures::tableFiles()) files[name] = "{}";
        // The system table names floor 40001 and the load fails unless the floor table holds it.
        // That is why tests that replace the floor table keep a 40001 record in it.
        files["configures/config_system.json"] = R"({"roughCfgId": 40001})";
        files["configures/config_floor.json"] = R"({"40001": {"id": 40001}})";
        Configures::setDocumentSource([this](const std::string& name) -> Configures::DocumentPtr {
            asked.push_back(name);
            auto it = files.find(name);
            // A missing name and a text that does not parse both come back as nullptr, which
            // init() reports as a ConfigFileError.
            if (it == files.end()) return nullptr;
            auto doc = std::make_unique<rapidjson::Document>();
            doc->Parse(it->second.c_str());
            if (doc->HasParseError()) return nullptr;
            return doc;
        });
    }
    void TearDown() override {
        Configures::clear();
        // The source captures this fixture, so it must not outlive it; the purchase channel is
        // static too and would carry over into the next test.
        Configures::setDocumentSource(nullptr);
        Configures::setPurchaseChannel("dev");
    }

    // Table texts by full name, "configures/" included. The source looks here at each request, so
    // an edit counts from the next load on.
    std::map<std::string, std::string> files;
    // Names in the order of the requests, noted before the lookup, so a name that is not found is
    // listed too.
    std::vector<std::string> asked;
};

TEST_F(LoaderTest, EveryTableOnceInTheFixedOrder) {
    Configures::init();
    EXPECT_EQ(asked, Configures::tableFiles());
    asked.clear();
    // Tables already loaded are not asked for again.
    Configures::init();
    EXPECT_TRUE(asked.empty());

    files["configures/config_info.json"] = R"({"10054": "first", "10054": "second", "abc": "zero"})";
    Configures::initInfos();
    Configures::initInfos();
    EXPECT_EQ(asked, std::vector<std::string>{"configures/config_info.json"});
    EXPECT_EQ(cfgAt(Configures::infos, InfoKey(10054)), "first");
    // A key that is not a number is filed under 0.
    EXPECT_EQ(cfgAt(Configures::infos, InfoKey(0)), "zero");
    EXPECT_THROW(cfgAt(Configures::infos, InfoKey(1)), std::out_of_range);
}

TEST_F(LoaderTest, RepeatedKeysKeepTheFirstRecord) {
    files["configures/config_floor.json"] =
        R"({"40001": {"id": 40001}, "10001": {"id": 10001, "name": "first"}, "10001": {"id": 10001, "name": "second"},
            "abc": {"name": "zero"}})";
    Configures::init();
    EXPECT_EQ(cfgAt(Configures::floors, 10001)->name, "first");
    // "abc" counts as 0, so a record without an id passes there; without one under "10001" it is a
    // data error.
    EXPECT_EQ(cfgAt(Configures::floors, 0)->name, "zero");
}

TEST_F(LoaderTest, LinksFollowFileOrderNotKeyOrder) {
    files["configures/config_newfloor.json"] = R"({"3": {"id": 3}, "1": {"id": 1}, "2": {"id": 2}})";
    files["configures/config_floor_gold.json"] = R"({"2": {"id": 2}, "1": {"id": 1}})";
    files["configures/config_warehouse.json"] = R"({"1": {"id": 1}, "2": {"id": 2}})";
    files["configures/config_e_upgrade.json"] = R"({"1": {"lv": 1}, "1": {"lv": 1, "cost": 9}, "2": {"lv": 2}})";
    Configures::init();
    // The map names do not follow the file names: building is filled from config_newfloor.json,
    // buildNewFloor from config_floor_gold.json and elevator from config_e_upgrade.json. With the
    // keys in the order 3, 1, 2 the chain runs 3 to 1 to 2, although the map itself sorts them.
    auto* b3 = cfgAt(Configures::building, 3);
    EXPECT_EQ(b3->prev, nullptr);
    EXPECT_EQ(b3->next, cfgAt(Configures::building, 1));
    EXPECT_EQ(cfgAt(Configures::building, 1)->next, cfgAt(Configures::building, 2));
    EXPECT_EQ(cfgAt(Configures::building, 2)->prev, cfgAt(Configures::building, 1));
    EXPECT_EQ(cfgAt(Configures::building, 2)->next, nullptr);
    EXPECT_EQ(cfgAt(Configures::buildNewFloor, 2)->next, cfgAt(Configures::buildNewFloor, 1));
    EXPECT_EQ(cfgAt(Configures::buildNewFloor, 1)->next, nullptr);
    EXPECT_EQ(cfgAt(Configures::warehouses, 1)->next, cfgAt(Configures::warehouses, 2));
    // A released duplicate takes no place in the chain.
    EXPECT_EQ(cfgAt(Configures::elevator, 1)->cost, 0);
    EXPECT_EQ(cfgAt(Configures::elevator, 1)->next, cfgAt(Configures::elevator, 2));
}

// Tasks and achievements share one map. A task's group is its key, while an achievement's group is
// 0, which is how the two can be told apart under a common key such as 5.
TEST_F(LoaderTest, TasksAchievementsAndTemplates) {
    files["configures/config_task.json"] =
        R"({"300": [{"cfgid": 1}, {"cfgid": 2}, {"cfgid": 3}], "5": [{"cfgid": 50}]})";
    files["configures/config_achievement.json"] = R"({"7": [{"cfgid": 70}, {"cfgid": 71}], "5": [{"cfgid": 51}]})";
    files["configures/config_randtask.json"] = R"({"300": [{"cfgid": 900}, {"cfgid": 901}]})";
    Configures::init();
    const auto& tasks = cfgAt(Configures::achievements, 300);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]->next, tasks[1]);
    EXPECT_EQ(tasks[1]->next, tasks[2]);
    EXPECT_EQ(tasks[2]->next, nullptr);
    for (auto* t : tasks) EXPECT_EQ(t->group, 300);
    const auto& achievements = cfgAt(Configures::achievements, 7);
    EXPECT_EQ(achievements[0]->group, 0);
    EXPECT_EQ(achievements[0]->next, achievements[1]);
    // A key met again appends a second chain.
    const auto& mixed = cfgAt(Configures::achievements, 5);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0]->group, 5);
    EXPECT_EQ(mixed[1]->group, 0);
    // The task and the achievement under key 5 sit in one list but are not linked: a chain ends
    // with the array it came from.
    EXPECT_EQ(mixed[0]->next, nullptr);
    // Templates go into a flat list without their key, so the "300" here adds nothing to the three
    // tasks of group 300.
    ASSERT_EQ(Configures::achievementTemplates->size(), 2u);
    EXPECT_EQ((*Configures::achievementTemplates)[1]->cfgid, 901);
}

// Key 1 occurs twice, with three steps and then two. All five land in one list, but numbering and
// links start afresh with the second run, so steps[3] has index 1 and no prev. The next_step
// values do not steer the links: steps[0] names 5 and is still followed by steps[1].
TEST_F(LoaderTest, GuideStepsNumberedAndLinkedPerRun) {
    files["configures/config_guide.json"] =
        R"({"1": [{"next_step": 5}, {"next_step": 1}, {}], "2": [{}], "1": [{"delay": 3}, {}]})";
    Configures::init();
    const auto& steps = cfgAt(Configures::guide, 1);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0]->index, 1);
    EXPECT_EQ(steps[2]->index, 3);
    EXPECT_EQ(steps[0]->prev, nullptr);
    EXPECT_EQ(steps[0]->next, steps[1]);
    EXPECT_EQ(steps[2]->next, nullptr);
    EXPECT_EQ(steps[3]->index, 1);
    EXPECT_EQ(steps[3]->prev, nullptr);
    EXPECT_EQ(steps[3]->next, steps[4]);
}

// Records are filed by id, not by member name: 2500 goes to the second map, while 1999 and 3000
// both go to the first. The repeated id 1 is dropped along with its weight, so the first total is
// 50 + 30 + 20 + 1 + 2 = 103, without the 99.
TEST_F(LoaderTest, MineralsSplitByIdAndWeightsSum) {
    files["configures/config_stone.json"] =
        R"({"a": {"id": 1, "p": 50}, "b": {"id": 3, "p": 30}, "c": {"id": 2, "p": 20},
        "d": {"id": 2500, "p": 7}, "e": {"id": 3000, "p": 1}, "f": {"id": 1, "p": 99}, "g": {"id": 1999, "p": 2}})";
    Configures::init();
    EXPECT_EQ(Configures::mineralCfgs[0]->size(), 5u);
    EXPECT_EQ(Configures::mineralCfgs[1]->size(), 1u);
    EXPECT_EQ(Configures::mineralTotalWeight[0], 103);
    EXPECT_EQ(Configures::mineralTotalWeight[1], 7);
    // Records point at the shared total instead of holding a copy of it.
    EXPECT_EQ(cfgAt(Configures::mineralCfgs[1], 2500)->totalWeight, &Configures::mineralTotalWeight[1]);
    EXPECT_EQ(cfgAt(Configures::mineralCfgs[0], 1)->p, 50);
}

// These tables take their key from a field (id, type, deep or day), so the member names "x" or "a"
// do not matter. A tool works the other way round: its id is taken from the member name.
TEST_F(LoaderTest, FieldKeyedAndNameKeyedVariants) {
    files["configures/config_adsPoint.json"] = R"({"x": {"id": 4, "rate": 100}, "y": {"id": 4, "rate": 1}})";
    files["configures/config_elevatorAds.json"] = R"({"a": {"type": 2, "adsID": 4}})";
    files["configures/config_deep.json"] = R"({"a": {"deep": 0}, "b": {"deep": 50}})";
    files["configures/config_daily_reward.json"] = R"({"a": {"day": 1}, "b": {"day": 2}})";
    files["configures/config_tool.json"] = R"({"1001": {"name": "Pick"}})";
    files["configures/config_exhibition.json"] =
        R"({"900001": {"id": 900001}, "900001": {"id": 900001}, "900002": {"id": 900002}})";
    // The delimiter j is needed because the pattern contains )" itself, which would end a plain
    // raw string.
    files["configures/config_words.json"] = R"j({"words": "(.*)(bad)(.*)"})j";
    Configures::init();
    EXPECT_EQ(cfgAt(Configures::adsPoint, 4)->rate, 100);
    EXPECT_EQ(cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType(2))->adsID, 4);
    EXPECT_EQ(Configures::miningRewards->size(), 2u);
    EXPECT_EQ(cfgAt(Configures::dailyReward, 2)->day, 2);
    EXPECT_EQ(cfgAt(Configures::miningTools, 1001)->id, 1001);
    ASSERT_EQ(Configures::exhibitions->size(), 3u);
    // The list keeps the repeated exhibition, hence three entries; the prop map keeps the first of
    // the two.
    EXPECT_EQ(cfgAt(Configures::prop, 900001), (*Configures::exhibitions)[0]);
    EXPECT_EQ(*Configures::sensitiveWords, "(.*)(bad)(.*)");
    EXPECT_TRUE(Configures::matchesSensitiveWords("a bad name"));
    EXPECT_FALSE(Configures::matchesSensitiveWords("fine"));
}

// A pattern RE2 cannot take (a group left open, a back-reference) is a data error at load.
TEST_F(LoaderTest, AWordsPatternRe2CannotTakeIsADataError) {
    // These are raw strings, so the doubled backslash reaches the JSON parser as it stands and the
    // pattern becomes (a)\1.
    for (const char* pattern : {R"j((unclosed)j", R"j((a)\\1)j", R"j((?=look)ahead)j"}) {
        SCOPED_TRACE(pattern);
        Configures::clear();
        files["configures/config_words.json"] = std::string(R"({"words": ")") + pattern + "\"}";
        try {
            Configures::init();
            ADD_FAILURE() << "no throw";
        } catch (const ConfigDataError& e) {
            EXPECT_NE(std::string(e.what()).find("config_words.json at words"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Configures::lastLoadingFile(), "configures/config_words.json");
        EXPECT_EQ(Configures::lastLoadingMember(), "words");
    }
}

// The name check runs in time linear in the name: a pattern that backtracks exponentially in a
// backtracking engine comes back at once on a name of the longest length.
TEST_F(LoaderTest, ACatastrophicWordsPatternStillMatchesAtOnce) {
    files["configures/config_words.json"] = R"j({"words": "(a|aa)*b"})j";
    Configures::init();
    // 64 letters can be split into ones and twos in about 17 million million ways, which a
    // backtracking engine would try before giving up on the missing b.
    EXPECT_FALSE(Configures::matchesSensitiveWords(std::string(64, 'a')));
    EXPECT_TRUE(Configures::matchesSensitiveWords(std::string(63, 'a') + "b"));
    EXPECT_FALSE(Configures::matchesSensitiveWords(std::string(63, 'a') + "bc")) << "the whole name, not a part";
    // Byte for byte: a name that is not UTF-8 is matched too.
    Configures::clear();
    files["configures/config_words.json"] = R"j({"words": ".*admin.*"})j";
    Configures::init();
    EXPECT_TRUE(Configures::matchesSensitiveWords("\xff\xfe admin"));
}

// A record that names itself other than its member is a data error naming the file and the member:
// readers look records up by either.
TEST_F(LoaderTest, ARecordWhoseIdIsNotItsMemberNameIsADataError) {
    struct Case {
        const char* file;
        const char* text;
        const char* member;
    };
    // The id compared is not always a field called id: config_elevator.json uses type,
    // config_e_upgrade.json uses lv, and a shop record uses the id inside its detail, so one
    // without a detail fails as well. Where a sound record comes first, the error has to name the
    // later, faulty member.
    const std::vector<Case> cases = {
        {"config_floor.json", R"({"40001": {"id": 40001}, "10001": {"id": 10002}})", "10001"},
        {"config_floor.json", R"({"40001": {"id": 40001}, "10001": {"name": "no id"}})", "10001"},
        {"config_newfloor.json", R"({"0": {"id": 0}, "1": {"id": 2}})", "1"},
        {"config_floor_gold.json", R"({"3": {"id": 4}})", "3"},
        {"config_dress.json", R"({"301": {"id": 302}})", "301"},
        {"config_resident.json", R"({"20001": {"id": 20002}})", "20001"},
        {"config_shop.json", R"({"2": {"40001": {"detail": {"id": 40002}, "cost": 5}}})", "40001"},
        {"config_shop.json", R"({"1": {"301": {"cost": 5}}})", "301"},
        {"config_recruit.json", R"({"1": {"id": 2}})", "1"},
        {"config_stuff.json", R"({"2001": {"id": 2002}})", "2001"},
        {"config_exhibition.json", R"({"900001": {"id": 900002}})", "900001"},
        {"config_warehouse.json", R"({"2": {"id": 1}})", "2"},
        {"config_cooperation.json", R"({"1": {"id": 7}})", "1"},
        {"config_elevator.json", R"({"1": {"type": 2}})", "1"},
        {"config_e_upgrade.json", R"({"1": {"lv": 2}})", "1"},
        {"config_item.json", R"({"1": {"id": 11}})", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        Configures::clear();
        const std::string name = std::string("configures/") + c.file;
        // The sound text is put back at the end of the round; otherwise this file's error could
        // end the load before the next case's file is reached.
        const std::string kept = files[name];
        files[name] = c.text;
        try {
            Configures::init();
            ADD_FAILURE() << "no throw";
        } catch (const ConfigDataError& e) {
            EXPECT_NE(std::string(e.what()).find(name + " at " + c.member + ": record id"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Configures::lastLoadingFile(), name);
        EXPECT_EQ(Configures::lastLoadingMember(), c.member);
        files[name] = kept;
    }
}

// The top level of the table is keyed by channel, and the channel must be set before init(). A
// channel the table lacks is no error: the catalogue exists but is empty.
TEST_F(LoaderTest, PurchaseCatalogueOfTheChannel) {
    files["configures/config_charge.json"] = R"({"dev": {"novice": {"id": 3}}, "other": {"novice": {"id": 4}}})";
    Configures::setPurchaseChannel("other");
    Configures::init();
    EXPECT_EQ(Configures::iap->novice->id, 4);
    Configures::clear();
    Configures::setPurchaseChannel("missing");
    Configures::init();
    EXPECT_EQ(Configures::iap->novice, nullptr);
    EXPECT_TRUE(Configures::iap->diamond.empty());
}

// Group 3 holds floors, 2 residents and 1 decorations; the unknown group 9 is passed over. A shop
// floor that the floor table has too stays a separate record, as 10001 does. One the floor table
// lacks, such as 10002, is a single object reachable through both maps, so an update has to
// rewrite it in place for pointers already handed out.
TEST_F(LoaderTest, ShopMergeKeepsPointersValidAcrossAnUpdate) {
    files["configures/config_floor.json"] = R"({"40001": {"id": 40001}, "10001": {"id": 10001, "name": "main"}})";
    files["configures/config_shop.json"] = R"({
        "3": {"10001": {"detail": {"id": 10001, "name": "shop"}}, "10002": {"detail": {"id": 10002, "name": "old"}}},
        "2": {"20": {"detail": {"id": 20, "level": 4}, "cost": 60}},
        "1": {"30": {"detail": {"id": 30}, "cost": 5, "name": "Hat"}},
        "9": {"1": {}}})";
    Configures::init();
    FasciaFloorCfg* shopOnly = cfgAt(Configures::fasciaFloors, 10001);
    EXPECT_EQ(shopOnly->name, "shop");
    EXPECT_EQ(cfgAt(Configures::floors, 10001)->name, "main");
    FloorCfg* shared = cfgAt(Configures::floors, 10002);
    EXPECT_EQ(shared, cfgAt(Configures::fasciaFloors, 10002));
    FasciaResidentCfg* resident = cfgAt(Configures::fasciaResidents, 20);
    EXPECT_EQ(cfgAt(Configures::residents, 20), resident);
    FasciaDecorateCfg* hat = cfgAt(Configures::fasciaDecorates, 30);

    files["configures/config_shop.json"] = R"({
        "3": {"10002": {"detail": {"id": 10002, "name": "new", "goods": [1]}}, "10003": {"detail": {"id": 10003}}},
        "2": {"20": {"detail": {"id": 20}}},
        "1": {"30": {"detail": {"id": 30}, "cost": 9}}})";
    Configures::updateCacheData();
    EXPECT_EQ(cfgAt(Configures::floors, 10002), shared);
    EXPECT_EQ(shared->name, "new");
    // The goods list also starts with an added 0.
    EXPECT_EQ(shared->goods, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(resident->cost, 0);  // re-read from scratch, not merged
    // The new text gives no level, so it falls from 4 back to the default of 1.
    EXPECT_EQ(resident->level, 1);
    EXPECT_EQ(hat->cost, 9);
    EXPECT_EQ(hat->name, "");
    EXPECT_EQ(cfgAt(Configures::fasciaFloors, 10001), shopOnly);  // gone from the file, kept as it was
    EXPECT_EQ(shopOnly->name, "shop");
    // A floor that first appears in an update enters the main floor map as well.
    EXPECT_EQ(cfgAt(Configures::floors, 10003)->id, 10003);
}

TEST_F(LoaderTest, DataErrorsEscapeForTheCaller) {
    files["configures/config_system.json"] = R"({"roughCfgId": 12345})";
    try {
        Configures::init();
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        // The text is compared exactly, with the two blanks after the colon.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
        EXPECT_EQ(Configures::lastLoadingFile(), "configures/config_system.json");
        EXPECT_EQ(Configures::lastLoadingMember(), "roughCfgId");
    }
    Configures::clear();
    // The system table has to be sound again, or the load would stop there and not reach the
    // cooperation table.
    files["configures/config_system.json"] = R"({"roughCfgId": 40001})";
    files["configures/config_cooperation.json"] =
        R"({"1": {"id": 1, "floor_coop": [40001]}, "2": {"id": 2, "floor_coop": [10001]}})";
    EXPECT_THROW(Configures::init(), std::out_of_range);
    EXPECT_EQ(Configures::lastLoadingFile(), "configures/config_cooperation.json");
    // Record 1 names floor 40001, which exists; record 2 names 10001, which does not, so the load
    // stops at member "2".
    EXPECT_EQ(Configures::lastLoadingMember(), "2");
    Configures::clear();
    files.erase("configures/config_cooperation.json");
    try {
        Configures::init();
        FAIL() << "no throw";
    } catch (const ConfigFileError& e) {
        EXPECT_EQ(e.file(), "configures/config_cooperation.json");
    }
    Configures::clear();
    // An array parses without error, yet a table must be an object, so it is refused like an
    // absent file.
    files["configures/config_cooperation.json"] = "[1, 2]";
    EXPECT_THROW(Configures::init(), ConfigFileError);
}

}  // namespace
