/*
 * Takes the random task from template to claimed reward on a small tower, with chance and time
 * under the test's control. The numbers given to script are used up in the order the model draws
 * them: the wait in seconds, the template's index, then one draw per condition and per resource
 * reward. runSeconds then moves the clock up to and past the end of the wait. A task lives both as
 * a record and as a file on disk, so the tests watch the two together.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgressFixture.h"
#include "framework/TimerManager.h"
#include "progress/AchievementInfo.h"

using namespace progresstest;

namespace {

// The parse result is used unchecked, so the text has to be valid JSON. The caller owns the level
// and lends it to the model as a raw pointer.
std::unique_ptr<AchievementCfg> templateOf(const std::string& json) {
    auto level = std::make_unique<AchievementCfg>();
    level->initWithJson(*gamedata::parse(json));
    return level;
}

const char* kSalesTemplate =
    "{\"cfgid\": 30009, \"unlock\": 0, \"condition\": [{\"type\": 15, \"conditiontype\": 2, \"initValue\": 0, "
    "\"condition\": 2, \"des\": \"Start %d sales\", \"param\": [0.5, 1.0]}], "
    "\"reward\": [{\"type\": 0, \"cfgid\": 2001, \"count\": 100, \"param\": [0.2, 0.4]}]}";

}  // namespace

class RandomTaskTest : public ProgressFixture {
protected:
    AchievementInfo& model() { return *Models::achievements; }
    int randomRecords() { return static_cast<int>(model().getAchievementsByGroup(kRandomTaskGroup).size()); }
    bool taskFileExists() { return std::filesystem::exists(AchievementInfo::randomTaskPath()); }
};

TEST_F(RandomTaskTest, TargetsDescriptionAndRewardsAreScaledToTheTower) {
    loadNewGame();
    growTo(10);
    auto level = templateOf(kSalesTemplate);
    // Draws are hundredths, condition first and reward second: 73 lies in the range 0.5 to 1.0 and
    // 30 in 0.2 to 0.4. 7.3 rounds up to 8, so the target is 2 + 8 = 10, and the reward is 100 + 3
    // = 103.
    script({73, 30});
    ASSERT_TRUE(model().setRandomCfgCondtion(level.get()));
    EXPECT_EQ(level->group, kRandomTaskGroup);
    EXPECT_EQ(level->condition[0]->condition, 10) << "2 + ceil(0.73 x 10)";
    EXPECT_EQ(level->condition[0]->des, "Start 10 sales");
    EXPECT_EQ(level->reward[0]->count, 103) << "100 + ceil(0.30 x 10)";
}

TEST_F(RandomTaskTest, TemplatesNeedingAShopOrADecorationCannotBeUsedOnThisTower) {
    loadNewGame();
    ASSERT_TRUE(Models::building->getShopList().empty());
    for (int event : {20, 10}) {
        auto level = templateOf("{\"cfgid\": 1, \"condition\": [{\"type\": " + std::to_string(event) +
                                ", \"conditiontype\": 3, \"des\": \"Staff %s\"}]}");
        EXPECT_FALSE(model().setRandomCfgCondtion(level.get())) << event;
    }
}

TEST_F(RandomTaskTest, LongDescriptionsAreCutWithoutSplittingACharacter) {
    std::string text(126, 'a');
    text += "\xC3\xA9\xC3\xA9";  // two two-byte characters across the 127-byte mark
    // The text is 130 bytes. A plain cut at 127 would keep only the first byte of a two-byte
    // character, so the clip goes back to 126.
    const std::string cut = AchievementInfo::clipDescription(text);
    EXPECT_EQ(cut.size(), 126u);
    EXPECT_EQ(AchievementInfo::clipDescription("short"), "short");
}

TEST_F(RandomTaskTest, TaskAppearsAfterTheWaitComesBackWithTheSaveAndIsGoneOnceClaimed) {
    loadNewGame();
    const auto& templates = *Configures::achievementTemplates;
    // Finds the first template that is neither of the shop kind nor locked by the floor count. Its
    // index becomes the second scripted draw, so the model picks this very template.
    std::size_t index = 0;
    while (index < templates.size() &&
           (templates[index]->condition[0]->type == 20 || templates[index]->unlock > Models::building->getFloorCount()))
        ++index;
    ASSERT_LT(index, templates.size()) << "the data set has a template the new tower can take";
    const int key = templates[index]->cfgid;
    // The wait, the template, then one draw per condition and per resource reward.
    std::vector<std::int64_t> draws = {600, static_cast<std::int64_t>(index)};
    // The lower end of the range is a valid draw for whichever template was found: 0.5 becomes 50.
    for (auto* c : templates[index]->condition) draws.push_back(static_cast<std::int64_t>(c->param.at(0) * 100));
    // Only resource rewards use up a draw; one for another type would shift every number after it.
    for (auto* r : templates[index]->reward)
        if (r->type == 0) draws.push_back(static_cast<std::int64_t>(r->param.at(0) * 100));
    script(draws);
    model().startGenerateRandomTask();
    EXPECT_NE(model().getRandomTaskTimer(), 0);
    // Stops one second short of the 600 drawn, so the next second shows the exact moment the task
    // appears.
    gamedata::runSeconds(599);
    EXPECT_EQ(randomRecords(), 0);
    gamedata::runSeconds(1);
    ASSERT_EQ(randomRecords(), 1);
    EXPECT_EQ(model().getRandomTaskTimer(), 0);
    EXPECT_TRUE(taskFileExists());
    AchievementProgressInfo* task = model().getRecord(key);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->state, AchievementState_Underway);
    // A counter of 1 and a copy of the description are the marks by which the task is recognised
    // after loading.
    task->updateProgress(0, 1, true);
    const std::string target = task->cfg->condition[0]->des;

    // Two loads in a row: the file and the saved record meet under one key.
    gamedata::resetWorld();
    for (int load = 0; load < 2; ++load) {
        auto doc = Models::getSaveDoc();
        ASSERT_TRUE(Models::init(*doc));
        // Looked up again after each init; the pointer from before the load is not used any more.
        task = model().getRecord(key);
        ASSERT_NE(task, nullptr) << load;
        EXPECT_EQ(task->values[0], 1);
        EXPECT_EQ(task->cfg->condition[0]->des, target);
        EXPECT_EQ(task->cfg->taskId, 0) << "the file does not keep it";
    }
    model().startGenerateRandomTask();
    EXPECT_EQ(model().getRandomTaskTimer(), 0) << "no second task while one exists";

    task->updateProgress(0, task->cfg->condition[0]->condition, true);
    ASSERT_EQ(task->state, AchievementState_Finished);
    // The log has to exist before the claim to catch the post that the claim sends.
    gamedata::PostLog<AchievementProgressStatus> posts({2});
    model().receiveReward(task);
    EXPECT_EQ(posts.count(2), 1);
    EXPECT_EQ(model().getRecord(key), nullptr);
    EXPECT_TRUE(model().getRandomTasks().empty());
    EXPECT_FALSE(taskFileExists());
    EXPECT_NE(model().getRandomTaskTimer(), 0) << "the next one is on its way";
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*doc));
    EXPECT_EQ(randomRecords(), 0);
}

TEST_F(RandomTaskTest, FailedTriesArmANewWait) {
    loadNewGame();
    const auto& templates = *Configures::achievementTemplates;
    // Signed, so that -1 can stand for not found and the index can go straight into the script.
    std::ptrdiff_t tooBig = -1;
    std::ptrdiff_t needsShop = -1;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (tooBig < 0 && templates[i]->unlock > Models::building->getFloorCount())
            tooBig = static_cast<std::ptrdiff_t>(i);
        // The floor count must suit this template, so that the missing shop is the reason it is
        // refused.
        if (needsShop < 0 && templates[i]->condition[0]->type == 20 &&
            templates[i]->unlock <= Models::building->getFloorCount())
            needsShop = static_cast<std::ptrdiff_t>(i);
    }
    ASSERT_GE(tooBig, 0);
    ASSERT_GE(needsShop, 0);
    // Wait, template, wait, template, wait. No condition or reward draws are listed because both
    // templates are turned down.
    script({600, tooBig, 700, needsShop, 800});
    model().startGenerateRandomTask();
    gamedata::runSeconds(600);
    EXPECT_EQ(randomRecords(), 0);
    EXPECT_NE(model().getRandomTaskTimer(), 0) << "a tower too small waits again";
    gamedata::runSeconds(700);
    EXPECT_EQ(randomRecords(), 0);
    EXPECT_NE(model().getRandomTaskTimer(), 0) << "a tower without shops waits again";
    EXPECT_FALSE(taskFileExists());
}
