/*
 * Drives the achievement box and the task box against real level tables and checks the widgets,
 * payments and statistics that result. A test first puts records into chosen states, then opens a
 * box, since the box builds its items from those states, and finds widgets by their layout names.
 * Ads are faked: a test enables an ad point, broadcasts the change to the open box's listener, and
 * calls the callback kept in ads.shows to decide when an ad completes. Rewards in the level tables
 * are changed in place by some tests, which put the old values back.
 */
#include "ProgressViewsFixture.h"

#include "engine/Armature.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/views/ResidentBoneView.h"
#include "progress/views/AchievementBox.h"
#include "progress/views/TaskBoxView.h"

namespace {

// The record's key is read from the claim button's tag, which works for underway items too,
// although their button is hidden. An item without the button gives -1, so the result keeps one
// entry for each item.
std::vector<int> listedKeys(AchievementBox* box) {
    std::vector<int> keys;
    for (engine::ui::Widget* item : box->getList()->items()) {
        auto* claim = dynamic_cast<engine::ui::Widget*>(engine::findByName(item, "btn_claim"));
        keys.push_back(claim ? claim->tag() : -1);
    }
    return keys;
}

// A fresh box listing the underway achievements; the handle keeps it alive until the test closes it.
engine::Retained<AchievementBox> underwayBox() {
    engine::Retained<AchievementBox> box(AchievementBox::create());
    // A failed create leaves the handle empty, and the callers check for that before they use the
    // list.
    if (box) box->updateList(AchievementProgressStatus_Underway);
    return box;
}

}  // namespace

using AchievementBoxTest = ProgressViewsTest;

TEST_F(AchievementBoxTest, ListsFinishedFirstThenUnderwayInKeyOrder) {
    lockAll();
    auto records = achievementRecords();
    ASSERT_GE(records.size(), 5u);
    const AchievementState states[] = {AchievementState_Underway, AchievementState_Finished, AchievementState_Received,
                                       AchievementState_Finished, AchievementState_Locked};
    // Records 0 to 4 become underway, finished, received, finished and locked. The expected list
    // is therefore 1, 3, 0: the finished ones in key order, then the underway one, with the
    // received and the locked left out.
    for (int i = 0; i < 5; ++i) records[i].second->state = states[i];
    for (int i : {1, 3}) finish(records[i].second);

    ASSERT_NE(Controllers::box->showBox(GameView::BOX_ACHIEVEMENT), nullptr);
    auto* box = openBox<AchievementBox>(GameView::BOX_ACHIEVEMENT);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(listedKeys(box), (std::vector<int>{records[1].first, records[3].first, records[0].first}));

    // Finished items show their tick and claim button; the underway one its cross and progress.
    engine::ui::Widget* underway = box->getList()->item(2);
    // Item 2 is record 0, the underway one, because the two finished records come before it.
    EXPECT_TRUE(seek(underway, "no")->isVisible());
    EXPECT_FALSE(seek(underway, "select")->isVisible());
    EXPECT_FALSE(seek(underway, "btn_claim")->isVisible());
    EXPECT_FALSE(seek(underway, "yes")->isVisible());
    const AchievementConditionCfg& first = *records[0].second->cfg->condition.front();
    EXPECT_EQ(seek<engine::ui::Text>(underway, "lb_num_grass2")->text(), std::to_string(first.condition));
    EXPECT_EQ(seek<engine::ui::Text>(underway, "lb_num_grass1")->text(),
              std::to_string(records[0].second->values.front()));
    EXPECT_EQ(seek<engine::ui::Text>(underway, "lb_bottom")->text(), first.des);
    EXPECT_FALSE(seek(box->getList()->item(0), "no")->isVisible());
    EXPECT_TRUE(seek(box->getList()->item(0), "btn_claim")->isVisible());
    EXPECT_FLOAT_EQ(seek<engine::ui::LoadingBar>(box->getList()->item(0), "bar_grass")->percent(), 100.0f);

    // "10101": a finished achievement is listed, no ad may be shown.
    ASSERT_FALSE(statsEvents().empty());
    EXPECT_EQ(statsEvents().back(), "10101 0 1 0 0");
}

// A condition that waits for one floor design counts as one step: the design's id is never shown
// as a target ("Decorate a boutique 0 / 10002"); a counted condition shows its count.
TEST_F(AchievementBoxTest, ProgressAndTargetAreCountsForEveryConditionKind) {
    lockAll();
    AchievementProgressInfo* equals = nullptr;
    AchievementProgressInfo* counted = nullptr;
    // The first record of each kind is taken from the tables, so the test depends on no particular
    // key.
    for (auto& [key, record] : achievementRecords()) {
        const AchievementConditionCfg& c = *record->cfg->condition.front();
        if (!equals && c.conditiontype == AchievementConditionKind_Equal) equals = record;
        if (!counted && c.conditiontype == 1) counted = record;
    }
    ASSERT_NE(equals, nullptr);
    ASSERT_NE(counted, nullptr);
    const int design = equals->cfg->condition.front()->condition;
    // The equal-kind record goes from 0 / 1 with an empty bar to 1 / 1 with a full one when its
    // counter holds the design's id. The counted record at 2 shows 2 against its configured count.
    struct Case {
        AchievementProgressInfo* record;
        int counter;
        const char* progress;
        // Null stands for the condition's own configured count.
        const char* target;
        // A negative value leaves the bar unchecked, as the counted record's percentage depends on
        // its configured count.
        float percent;
    } cases[] = {
        {equals, 0, "0", "1", 0.0f},
        {equals, design, "1", "1", 100.0f},
        {counted, 2, "2", nullptr, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record->cfg->condition.front()->des + " at " + std::to_string(c.counter));
        // Locking everything again removes the previous case's record from the list, which must
        // hold exactly one item.
        for (auto& [key, record] : achievementRecords()) record->state = AchievementState_Locked;
        c.record->state = AchievementState_Underway;
        // For the equal kind this is the raw design id, not a count: with design 10002 the stored
        // 10002 must appear as 1.
        c.record->values.front() = c.counter;
        auto box = underwayBox();
        ASSERT_TRUE(box);
        ASSERT_EQ(box->getList()->itemCount(), 1);
        engine::ui::Widget* item = box->getList()->item(0);
        const int shownTarget = c.record->cfg->condition.front()->condition;
        EXPECT_EQ(seek<engine::ui::Text>(item, "lb_num_grass1")->text(), c.progress);
        EXPECT_EQ(seek<engine::ui::Text>(item, "lb_num_grass2")->text(),
                  c.target ? c.target : std::to_string(shownTarget));
        if (c.percent >= 0) {
            EXPECT_FLOAT_EQ(seek<engine::ui::LoadingBar>(item, "bar_grass")->percent(), c.percent);
        }
        box->closeBox();
    }
}

TEST_F(AchievementBoxTest, RewardCountShownFromTwoOnAndDiamondIcon) {
    lockAll();
    auto records = achievementRecords();
    ASSERT_FALSE(records.empty());
    AchievementProgressInfo* record = records.front().second;
    record->state = AchievementState_Underway;
    // This refers to the level's own reward in the tables, so the cases below change what the box
    // reads.
    RewardCfg& reward = *record->cfg->reward.front();
    const RewardCfg saved = reward;
    // A count of 1 shows no number, while 5 shows x5 and 2 shows x2. Type 0 adds one child to the
    // reward icon and type 4 adds none.
    struct Case {
        int type;
        std::int64_t count;
        bool countShown;
        const char* text;
        bool diamond;
    };
    for (const Case& c : {Case{0, 1, false, "", true}, Case{0, 5, true, "x5", true}, Case{4, 2, true, "x2", false}}) {
        reward.type = c.type;
        reward.count = c.count;
        auto box = underwayBox();
        ASSERT_TRUE(box);
        ASSERT_EQ(box->getList()->itemCount(), 1);
        engine::ui::Widget* item = box->getList()->item(0);
        auto* count = seek<engine::ui::Text>(item, "lb_num_reward");
        EXPECT_EQ(count->isVisible(), c.countShown) << c.count;
        // The text is compared only where it is visible; what a hidden label holds does not
        // matter.
        if (c.countShown) {
            EXPECT_EQ(count->text(), c.text);
        }
        EXPECT_EQ(seek(item, "ico_reward")->childCount(), c.diamond ? 1u : 0u) << c.type;
        box->closeBox();
    }
    // Only these two fields were changed, and they are put back because the reward belongs to the
    // table and not to this test.
    reward.type = saved.type;
    reward.count = saved.count;
}

TEST_F(AchievementBoxTest, ClaimButtonsFollowTheAdAndAClaimPaysOnceTheAdCompletes) {
    lockAll();
    auto records = achievementRecords();
    AchievementProgressInfo* record = records.front().second;
    finish(record);
    Controllers::box->showBox(GameView::BOX_ACHIEVEMENT);
    auto* box = openBox<AchievementBox>(GameView::BOX_ACHIEVEMENT);
    ASSERT_NE(box, nullptr);
    auto* claim = seek<engine::ui::Widget>(box->getList()->item(0), "btn_claim");
    // The reward is already earned, yet the button stays dark and untouchable because no ad is
    // enabled for the box's point.
    EXPECT_FALSE(claim->isBright());
    EXPECT_FALSE(claim->isTouchEnabled());
    press(claim);
    EXPECT_TRUE(ads.shows.empty());

    ads.enabled[AchievementBox::kAdPoint] = true;
    // The box must have registered itself once on opening, or the broadcast below would not reach
    // it.
    ASSERT_EQ(ads.listeners.count(box), 1u);
    ads.broadcast(AdsEvent_Open);
    EXPECT_TRUE(claim->isBright());
    EXPECT_TRUE(claim->isTouchEnabled());

    // The claim moves the record to its next level: the paid reward is read now.
    const RewardCfg paid = *record->cfg->reward.front();
    // The balance is read before the tap, so that the later comparison covers the whole claim.
    const std::int64_t before = Models::user->getResourceCount(static_cast<int>(paid.cfgid));
    press(claim);
    ASSERT_EQ(ads.shows.size(), 1u);
    EXPECT_EQ(ads.shows[0].first, AchievementBox::kAdPoint);
    // The tap only asks for the ad. The record has to stay finished until the ad completes, or an
    // ad that was broken off would still pay.
    EXPECT_EQ(record->state, AchievementState_Finished);
    // Calling the stored callback plays the part of the ad's end; it is this call that pays and
    // moves the record on.
    ads.shows[0].second(AdsEvent_Complete);
    EXPECT_NE(record->state, AchievementState_Finished);
    EXPECT_EQ(Models::user->getResourceCount(static_cast<int>(paid.cfgid)), before + paid.count);
    // The reward's post rebuilt the list: the claimed level is gone from the finished part.
    for (engine::ui::Widget* item : box->getList()->items()) {
        // The button is looked up again because the list was rebuilt after the claim. The same key
        // may still be listed with its next level, and then its claim button has to be hidden.
        if (seek<engine::ui::Widget>(item, "btn_claim")->tag() == records.front().first) {
            EXPECT_FALSE(seek(item, "btn_claim")->isVisible());
        }
    }
    EXPECT_NE(seek(box->getContainer(), "lqcg"), nullptr);

    Controllers::box->closeBox(box);
    // Closing must also take the listener away, or a later ad event would be sent to a box that is
    // gone.
    EXPECT_TRUE(ads.listeners.empty());
    EXPECT_EQ(openBox(GameView::BOX_ACHIEVEMENT), nullptr);
}

using TaskBoxTest = ProgressViewsTest;

namespace {

// The first task group with a record (not the achievements, not the random tasks).
int firstTaskGroup() {
    for (auto& [key, r] : Models::achievements->getRecords())
        if (r.cfg->group != 0 && r.cfg->group != kRandomTaskGroup) return r.cfg->group;
    // With -1 the caller can tell that no task group has a record.
    return -1;
}

}  // namespace

TEST_F(TaskBoxTest, ShowsTheGroupsFirstLevelWithOneConditionAndItsRewards) {
    const int group = firstTaskGroup();
    ASSERT_GT(group, 0);
    // The box shows the first record of its group, so this is the one to prepare.
    AchievementProgressInfo* record = Models::achievements->getAchievementsByGroup(group).front();
    record->state = AchievementState_Underway;
    AchievementCfg* level = record->cfg;
    ASSERT_EQ(level->condition.size(), 1u);
    // One reward: the second slot hides.
    std::vector<RewardCfg*> rewards = level->reward;
    // Only the pointer list is shortened; the copy above still holds every reward, so none is
    // lost.
    level->reward.resize(1);

    Controllers::box->showBox(GameView::BOX_TASK, const_cast<int*>(&group));
    auto* box = openBox<TaskBoxView>(GameView::BOX_TASK);
    // The box has been built by now, so the full list goes back at once, before an assertion can
    // end the test early.
    level->reward = rewards;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getRecord(), record);
    engine::Node* root = seek(box->getWidgetRoot(), "root");
    // The level has a single condition, so the first place gets an item and the second stays
    // empty.
    EXPECT_EQ(seek(root, "point_item_1")->childCount(), 1u);
    EXPECT_EQ(seek(root, "point_item_2")->childCount(), 0u);
    EXPECT_TRUE(seek(root, "reward1")->isVisible());
    EXPECT_FALSE(seek(root, "reward2")->isVisible());
    EXPECT_EQ(seek<engine::ui::Text>(seek(root, "reward1"), "lb_num_reward")->text(),
              "x" + std::to_string(rewards.front()->count));
    engine::Node* title = seek(root, "point_title");
    ASSERT_EQ(title->childCount(), 1u);
    // The title node is named after the level's title number: title 3 would give "title3".
    EXPECT_EQ(title->children().front()->name(), "title" + std::to_string(level->title));
    EXPECT_TRUE(title->children().front()->isVisible());

    engine::Node* item = seek(root, "point_item_1")->children().front();
    EXPECT_TRUE(seek(item, "case_unfinished")->isVisible());
    // lb_num3 holds the target and lb_num1 the progress so far, here the record's stored value.
    EXPECT_EQ(seek<engine::ui::Text>(item, "lb_num3")->text(), std::to_string(level->condition[0]->condition));
    EXPECT_EQ(seek<engine::ui::Text>(item, "lb_num1")->text(), std::to_string(record->values[0]));
    EXPECT_FALSE(seek(item, "case_finish")->isVisible());
    EXPECT_EQ(seek<engine::ui::Text>(item, "lb_task1")->text(), level->condition[0]->des);
    EXPECT_EQ(seek(item, "point_npc")->childCount(), 1u);

    // Unfinished: neither claim button reacts.
    EXPECT_FALSE(seek<engine::ui::Widget>(root, "btn_get")->isTouchEnabled());
    EXPECT_FALSE(seek<engine::ui::Widget>(root, "btn_get_ads")->isTouchEnabled());
    // The event carries the level's cfgid. Its last two fields are 0 here and 1 in the claim test
    // below, where the record is finished and an ad is enabled.
    EXPECT_EQ(statsEvents().back(), "10202 0 " + std::to_string(level->cfgid) + " 0 0");
}

// A group the tables hold no task for: the box goes again at once instead of failing half-built.
TEST_F(TaskBoxTest, AGroupWithoutRecordsClosesTheBox) {
    int group = 4242;
    ASSERT_TRUE(Models::achievements->getAchievementsByGroup(group).empty());
    // Comparing the number of open boxes shows that the failed one leaves no entry behind,
    // whatever else was open.
    const std::size_t before = GameView::getInstance()->getBoxList().size();
    EXPECT_NO_THROW(Controllers::box->showBox(GameView::BOX_TASK, &group));
    EXPECT_EQ(openBox(GameView::BOX_TASK), nullptr);
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), before);
    // One more frame runs so that anything the closed box left for later would show up inside this
    // test.
    engine::test::runFrames(1);
}

TEST_F(TaskBoxTest, ConditionItemOfEqualKindShowsNoCounters) {
    const int group = firstTaskGroup();
    // The box is opened only to have getItem at hand; the conditions passed to it are the test's
    // own.
    Controllers::box->showBox(GameView::BOX_TASK, const_cast<int*>(&group));
    auto* box = openBox<TaskBoxView>(GameView::BOX_TASK);
    ASSERT_NE(box, nullptr);
    AchievementConditionCfg condition;
    condition.npc = 2;
    condition.condition = 9;
    condition.des = "Match";
    for (int kind : {AchievementConditionKind_Equal, AchievementConditionKind_Summed}) {
        condition.conditiontype = kind;
        // The third argument tells whether the condition is met, so the equal kind is built as
        // finished and the summed kind as unfinished, with 4 of 9 done.
        engine::ui::Widget* item = box->getItem(&condition, 4, kind == AchievementConditionKind_Equal);
        ASSERT_NE(item, nullptr);
        const bool equal = kind == AchievementConditionKind_Equal;
        EXPECT_EQ(seek(item, "case_unfinished")->isVisible(), !equal);
        EXPECT_EQ(seek(item, "case_finish")->isVisible(), equal);
        EXPECT_EQ(seek(item, "select")->isVisible(), equal);
        if (!equal) {
            EXPECT_EQ(seek<engine::ui::Text>(item, "lb_num1")->text(), "4");
        }
        // The figure is chosen by the condition's npc number: 2 gives the node "npc2".
        EXPECT_EQ(seek(item, "point_npc")->children().front()->name(), "npc2");
    }
    // Number 3 has no figure, and getItem throws instead of returning an item without one.
    condition.npc = 3;
    EXPECT_THROW(box->getItem(&condition, 0, false), std::out_of_range);
}

TEST_F(TaskBoxTest, ClaimAnimatesIgnoresFurtherTapsThenPaysAndCloses) {
    const int group = firstTaskGroup();
    AchievementProgressInfo* record = Models::achievements->getAchievementsByGroup(group).front();
    finish(record);
    // The ad is enabled before the box opens, so both claim buttons are live from the start and no
    // broadcast is needed.
    ads.enabled[TaskBoxView::kAdPoint] = true;
    Controllers::box->showBox(GameView::BOX_TASK, const_cast<int*>(&group));
    auto* box = openBox<TaskBoxView>(GameView::BOX_TASK);
    ASSERT_NE(box, nullptr);
    engine::Node* root = seek(box->getWidgetRoot(), "root");
    auto* get = seek<engine::ui::Widget>(root, "btn_get");
    auto* getAds = seek<engine::ui::Widget>(root, "btn_get_ads");
    EXPECT_TRUE(get->isTouchEnabled());
    EXPECT_TRUE(getAds->isTouchEnabled());
    EXPECT_EQ(statsEvents().back(), "10202 0 " + std::to_string(record->cfg->cfgid) + " 1 1");

    // The reward is copied now because the claim moves the record off this state and its cfg may
    // then be another level.
    const RewardCfg paid = *record->cfg->reward.front();
    const int gold = static_cast<int>(paid.cfgid);
    const std::int64_t before = Models::user->getResourceCount(gold);
    press(get);
    EXPECT_TRUE(box->isAnimating());
    // The tap starts the animation only; the state changes when the reward is paid at its end.
    EXPECT_EQ(record->state, AchievementState_Finished);
    press(getAds);
    // The direct call goes past the button's touch state, so the handler itself has to refuse a
    // second claim while the first is animating.
    box->onButtonClick(getAds);
    EXPECT_TRUE(ads.shows.empty());
    // Closing is refused as well: the payment comes at the animation's end, and the box has to
    // live that long.
    box->onCloseClick(box->getCloseBtn());
    ASSERT_EQ(openBox(GameView::BOX_TASK), box);

    // The reward light ends: paid once at rate 1, the box closes.
    engine::test::runFor(2.0);
    EXPECT_EQ(openBox(GameView::BOX_TASK), nullptr);
    EXPECT_NE(record->state, AchievementState_Finished);
    // The balance rises by one reward exactly, so the ignored taps added nothing.
    EXPECT_EQ(Models::user->getResourceCount(gold), before + paid.count);
    EXPECT_TRUE(ads.listeners.empty());
}

TEST_F(TaskBoxTest, AdClaimWaitsForTheAdAndPaysDouble) {
    const int group = firstTaskGroup();
    AchievementProgressInfo* record = Models::achievements->getAchievementsByGroup(group).front();
    finish(record);
    // The level is kept apart from the record, which moves on with the claim, so the reward
    // compared at the end is still the one paid.
    AchievementCfg* level = record->cfg;
    Controllers::box->showBox(GameView::BOX_TASK, const_cast<int*>(&group));
    auto* box = openBox<TaskBoxView>(GameView::BOX_TASK);
    ASSERT_NE(box, nullptr);
    auto* getAds = seek<engine::ui::Widget>(box->getWidgetRoot(), "btn_get_ads");
    EXPECT_FALSE(getAds->isTouchEnabled());
    // An ad becomes available while the box is open: the listener enables the button.
    ads.enabled[TaskBoxView::kAdPoint] = true;
    ads.broadcast(AdsEvent_Open);
    ASSERT_TRUE(getAds->isTouchEnabled());
    const int gold = static_cast<int>(level->reward.front()->cfgid);
    const std::int64_t before = Models::user->getResourceCount(gold);
    press(getAds);
    ASSERT_EQ(ads.shows.size(), 1u);
    // Nothing starts until the ad has completed; up to then the box only waits for the callback.
    EXPECT_FALSE(box->isAnimating());
    ads.shows[0].second(AdsEvent_Complete);
    EXPECT_TRUE(box->isAnimating());
    engine::test::runFor(2.0);
    // The ad claim pays at rate 2: a reward of 50 must raise the balance by 100.
    EXPECT_EQ(Models::user->getResourceCount(gold), before + 2 * level->reward.front()->count);
    EXPECT_EQ(openBox(GameView::BOX_TASK), nullptr);
}

TEST_F(AchievementBoxTest, DecorationRewardShowsTheAvatarWearingTheOneMadeForItsSex) {
    lockAll();
    auto records = achievementRecords();
    AchievementProgressInfo* record = records.front().second;
    record->state = AchievementState_Underway;
    auto& starts = Configures::system->userInitResidentIds.at(GenderType_Boy);
    ASSERT_FALSE(starts.empty());
    // The avatar has to exist before the list is built, as its resident's sex decides which
    // decoration is worn.
    Models::user->setProfile("Avery", starts.front());
    ProfileInfo* avatar = Models::user->getProfile();
    ASSERT_NE(avatar, nullptr);
    const int sex = avatar->getResidentCfg()->sex;
    // One decoration of each sex.
    int mine = 0;
    int other = 0;
    // The first decoration of each kind is kept, with 0 meaning none found yet; the assertion
    // below needs both.
    for (auto& [id, cfg] : *Configures::decorates) {
        if (cfg->sex == sex && !mine) mine = id;
        if (cfg->sex != sex && !other) other = id;
    }
    ASSERT_TRUE(mine && other);
    // The armatures are loaded up front, so a file that cannot be read fails here and not as a
    // missing portrait later.
    for (const char* file : {"resident/10001.ExportJson", "resident/20001.ExportJson", "resident/30004.ExportJson"})
        ASSERT_TRUE(engine::Armatures::load(file)) << file;
    RewardCfg& reward = *record->cfg->reward.front();
    const RewardCfg saved = reward;
    reward.type = 3;
    struct Case {
        std::map<int, int> decorations;
        std::size_t portraits;
    };
    // With decorations for both sexes one portrait appears, whichever comes first in the map. With
    // only the other sex's decoration the icon stays empty.
    for (const Case& c : {Case{{{other, 1}, {mine, 1}}, 1}, Case{{{other, 1}}, 0}}) {
        reward.decorations = c.decorations;
        auto* box = AchievementBox::create();
        ASSERT_NE(box, nullptr);
        // This box is made without the controller, so the test holds its own reference; the
        // release after closeBox balances it.
        box->retain();
        box->updateList(AchievementProgressStatus_Underway);
        engine::Node* icon = seek(box->getList()->item(0), "ico_reward");
        EXPECT_EQ(icon->childCount(), c.portraits);
        if (c.portraits) {
            // The child must be a resident's figure and not just some icon in its place.
            EXPECT_NE(dynamic_cast<ResidentBoneView*>(icon->children().front()), nullptr);
        }
        box->closeBox();
        box->release();
    }
    // The type and the decorations are the fields changed above, and both return to the table's
    // values.
    reward.type = saved.type;
    reward.decorations = saved.decorations;
}
