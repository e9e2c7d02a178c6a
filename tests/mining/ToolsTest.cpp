/*
 * Checks the toolkit model against the configured tool table: finding tools by id, upgrading them,
 * and reading and writing their levels as a JSON array. The tables are loaded before each test and
 * the world is reset on both sides of it. A loaded save sets the level of every tool, so a tool it
 * doesn't name goes back to zero, and levels outside the range are brought to the nearest end.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "MiningFixture.h"

namespace {

using gamedata::parse;

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gamedata::load();
        gamedata::resetWorld();
    }
    void TearDown() override { gamedata::resetWorld(); }
};

TEST_F(ToolsTest, EveryConfiguredToolStartsAtLevelZero) {
    MiningToolkitInfo kit;
    ASSERT_EQ(kit.getTools().size(), Configures::miningTools->size());
    auto cfg = Configures::miningTools->begin();
    for (MiningToolInfo& tool : kit.getTools()) {
        // Takes the current entry's id and then steps on, keeping the table in pace with the
        // tools.
        const int id = cfg++->first;
        EXPECT_EQ(tool.getId(), id) << "in the table's id order";
        EXPECT_EQ(kit.getTool(id), &tool);
        EXPECT_EQ(tool.getLevel(), 0);
        EXPECT_EQ(tool.getBuffTime(), Configures::miningTools->at(id)->num[0]);
    }
    // Found by a search: ids before, between and past the tools' find none.
    std::vector<int> absent = {0, 4242, Configures::miningTools->begin()->first - 1,
                               Configures::miningTools->rbegin()->first + 1};
    // Adds the id after each tool that has a gap behind it: 1001 followed by 1003 would give 1002,
    // while 1001 followed by 1002 gives nothing.
    for (auto it = Configures::miningTools->begin(); std::next(it) != Configures::miningTools->end(); ++it)
        if (std::next(it)->first - it->first > 1) absent.push_back(it->first + 1);
    for (int id : absent) EXPECT_EQ(kit.getTool(id), nullptr) << id;
}

TEST_F(ToolsTest, UpgradeStopsAtTheLastIconAndPostsEachStep) {
    MiningToolInfo tool(1002, 0);
    // Five icons mean levels 0 to 4, hence the four upgrades below.
    ASSERT_EQ(tool.getCfg()->icon.size(), 5u);
    gamedata::PostLog<MiningToolStatus> log({MiningToolStatus_Upgraded});
    EXPECT_FLOAT_EQ(tool.getPercent(), 0.0f);
    for (int level = 1; level <= 4; ++level) {
        EXPECT_TRUE(tool.isAbleToUpgrade());
        EXPECT_TRUE(tool.upgrade());
        EXPECT_EQ(tool.getLevel(), level);
    }
    EXPECT_FALSE(tool.isAbleToUpgrade());
    EXPECT_FALSE(tool.upgrade());
    EXPECT_EQ(tool.getLevel(), 4);
    // Five calls were made but four posts are logged: the refused upgrade posts nothing.
    EXPECT_EQ(log.count(MiningToolStatus_Upgraded), 4);
    EXPECT_EQ(log.entries.front().sender, &tool);
    EXPECT_FLOAT_EQ(tool.getPercent(), 100.0f);
    EXPECT_EQ(tool.getBuffTime(), 22);
}

TEST_F(ToolsTest, PercentFollowsTheLevelAndASingleLevelToolIsComplete) {
    MiningToolInfo tool(1001, 2);
    // Level 2 out of a top level of 4 is 50 percent.
    EXPECT_FLOAT_EQ(tool.getPercent(), 50.0f);
    // With one icon the top level is 0, so level over top level would be 0/0; the tool counts as
    // complete instead.
    MiningToolCfg single;
    single.icon = {"only"};
    single.num = {5};
    MiningToolInfo one;
    one.initWithConfigure(&single);
    EXPECT_FLOAT_EQ(one.getPercent(), 100.0f);
    EXPECT_FALSE(one.isAbleToUpgrade());
}

TEST_F(ToolsTest, UnknownToolIdIsADataError) {
    try {
        MiningToolInfo tool(4242, 0);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        // Pins the exact text, double space included, which EXPECT_THROW couldn't check.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST_F(ToolsTest, SavedLevelsAreReadAndWrittenInIdOrder) {
    MiningToolkitInfo kit;
    // Raised first, so that the zero expected after loading shows that a tool missing from the
    // save is reset.
    kit.getTool(1001)->setLevel(4);
    auto save = parse(R"([{"level":3,"id":1002},{"level":1,"id":777}])");
    ASSERT_TRUE(kit.initWithJson(*save));
    EXPECT_EQ(kit.getTool(1001)->getLevel(), 0);
    EXPECT_EQ(kit.getTool(1002)->getLevel(), 3);
    EXPECT_EQ(kit.getTool(1003)->getLevel(), 0);

    rapidjson::Document out;
    auto value = kit.getJsonValue(out.GetAllocator());
    // Id 777 isn't in the table and is dropped, and tools at level zero are written too.
    auto expected = parse(R"([{"level":0,"id":1001},{"level":3,"id":1002},{"level":0,"id":1003}])");
    EXPECT_TRUE(*value == *expected);
}

TEST_F(ToolsTest, WrongTypesAreRefusedAndLevelsBelowZeroAreLevelZero) {
    // In turn: no array, an element that is no object, an id as a string, a level as a bool.
    for (const char* text :
         {R"({"id":1001})", R"([3])", R"([{"id":"1001","level":1}])", R"([{"id":1001,"level":true}])"}) {
        MiningToolkitInfo kit;
        EXPECT_FALSE(kit.initWithJson(*parse(text))) << text;
    }
    // The last two don't fit an int, yet must end at zero rather than wrap to some other level.
    for (const char* level : {"-1", "-2147483649", "-1e308"}) {
        MiningToolkitInfo kit;
        ASSERT_TRUE(kit.initWithJson(*parse(std::string(R"([{"id":1001,"level":)") + level + "}]"))) << level;
        EXPECT_EQ(kit.getTool(1001)->getLevel(), 0) << level;
        EXPECT_NO_THROW(kit.getTool(1001)->getBuffTime()) << level;
    }
}

// Levels dropped from the tables by a resource update must not cost the player the save.
TEST_F(ToolsTest, ASavedLevelAboveTheTopIsTheTopLevel) {
    MiningToolkitInfo kit;
    // Cleared so that the check at the end shows that this load set it, the levels now differing
    // from the save.
    ModelBaseInfo::_bDirty = false;
    ASSERT_TRUE(kit.initWithJson(*parse(R"([{"id":1001,"level":5},{"id":1002,"level":99}])")));
    for (int id : {1001, 1002}) {
        MiningToolInfo* tool = kit.getTool(id);
        EXPECT_EQ(tool->getLevel(), tool->maxLevel()) << id;
        EXPECT_NO_THROW(tool->getBuffTime()) << id;
    }
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
}

}  // namespace
