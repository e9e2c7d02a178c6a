/*
 * Drives a player's main screen through its controller, its view and simulated touches, and checks
 * what reaches the ports behind it. The fixture installs recording handlers, fake offers and fake
 * tasks as scoped ports; a test sets the fakes, mostly before it shows the main UI, then reads
 * back the recorded calls or the visibility, position and text of widgets. The fakes also keep the
 * callbacks registered with them, so a test can fire a purchase or a task's progress by hand. The
 * task icon tests extend this fixture and step frames to let the slide-in animations finish.
 */
#include "PlayerViewsFixture.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "engine/Actions.h"
#include "engine/SpriteFrames.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "framework/AppDelegate.h"
#include "player/MainUiActions.h"
#include "player/views/MainUiOffers.h"
#include "player/views/MainUiTasks.h"
#include "player/PlayerStatus.h"
#include "player/views/SettingBox.h"
#include "tests/common/FingerReach.h"
#include "tests/common/OwnTowerScene.h"
#include "tower/ElevatorController.h"
#include "tower/ElevatorInfo.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/ElevatorView.h"
#include "tower/views/MainUiDrops.h"

using testing::ElementsAre;
using testing::Pair;

namespace {

// Task icons: progress records stand in as plain structs.
struct FakeTask {
    // Group 0 stands for achievements, which get no icon; for the others the group becomes the
    // icon's tag and the argument of showTasks.
    int group;
    // Name of a node under "left_top" in the layout, such as "task_build".
    std::string icon;
    AchievementState state;
};

// The mall as the main UI sees it, set by each test.
struct FakeOffers final : MainUiOffers {
    bool noviceGiftPurchased() override { return bought; }
    long payTimestamp(int) override { return 0; }
    int payAddition(int payPoint) override { return addition(payPoint); }
    // Keeps just the latest callback and ignores the observer key, which is enough for one main UI
    // at a time.
    void observeNoviceGift(void*, const std::function<void()>& fn) override { onBought = fn; }
    bool bought = false;
    // Asked per pack; a zero from even one pack hides the first-recharge button, so this default
    // keeps it out of the way.
    std::function<int(int)> addition = [](int) { return 0; };
    std::function<void()> onBought;
};

// The achievements as the main UI sees them: a fake task's id is handed out when it is first named.
struct FakeTasks final : MainUiTasks {
    bool anyAchievementFinished(int group) override { return finished(group); }
    // idOf registers a task before describe looks it up, so the optional is always filled here and
    // can be dereferenced.
    std::vector<TaskRecord> currentTasks() override {
        std::vector<TaskRecord> list;
        for (FakeTask* t : current) list.push_back(*describe(idOf(*t)));
        return list;
    }
    // Reads the task's fields at the time of the call, so a test that changes a task's state sees
    // the change here without registering it again. An id that was never handed out gives an empty
    // result.
    std::optional<TaskRecord> describe(TaskId id) override {
        auto it = known.find(id);
        if (it == known.end()) return std::nullopt;
        return TaskRecord{id, it->second->group, it->second->icon, it->second->state};
    }
    void observeProgress(void*, const std::function<void(AchievementState, TaskId)>& fn) override { progress = fn; }
    // Finds a task by its address, not its contents, so two tasks with equal fields get different
    // ids. Entries are never removed, which keeps size + 1 unused: the first task named gets 1,
    // the next 2, and asking again returns the same id.
    TaskId idOf(FakeTask& task) {
        for (auto& [id, t] : known)
            if (t == &task) return id;
        const TaskId id{static_cast<int>(known.size()) + 1};
        known[id] = &task;
        return id;
    }
    std::function<bool(int)> finished = [](int) { return false; };
    std::vector<FakeTask*> current;
    // Holds bare pointers to tasks owned by the test body, so a task must stay at its address for
    // as long as the main UI can ask about it.
    std::map<TaskId, FakeTask*> known;
    std::function<void(AchievementState, TaskId)> progress;
};

// Fixture that stands in for everything the main UI calls or asks. The ports go in after the base
// fixture is set up and come out before it is torn down.
class MainUITest : public PlayerViewsTest {
protected:
    void SetUp() override {
        PlayerViewsTest::SetUp();
        handlers.emplace(std::make_unique<Handlers>(*this));
        auto madeOffers = std::make_unique<FakeOffers>();
        // The bare pointer is taken before the move, since the port owns the fake afterwards and
        // the test still has to change it.
        offers = madeOffers.get();
        offersPort.emplace(std::move(madeOffers));
        auto madeTasks = std::make_unique<FakeTasks>();
        taskModel = madeTasks.get();
        tasksPort.emplace(std::move(madeTasks));
    }
    // Undoes SetUp in reverse order. The offers and taskModel pointers must not be used once their
    // ports are reset.
    void TearDown() override {
        tasksPort.reset();
        offersPort.reset();
        handlers.reset();
        controllers.clear();
        PlayerViewsTest::TearDown();
    }
    engine::Node* top(UserMainUIView* view, const char* name) { return seek(view->group("top"), name); }

    // Each openMall call as its (tab, recharge) pair, in call order.
    std::vector<std::pair<int, int>> mall;
    std::vector<int> tasks;
    int achievements = 0;
    int friendLists = 0;
    int noviceGifts = 0;
    // Owned by offersPort; usable between SetUp and TearDown.
    FakeOffers* offers = nullptr;
    FakeTasks* taskModel = nullptr;

private:
    // Writes each call into the fixture's public records, so a test compares plain values and
    // needs no mock expectations.
    struct Handlers final : MainUiActions {
        explicit Handlers(MainUITest& test) : test(test) {}
        void openMall(int tab, int recharge) override { test.mall.emplace_back(tab, recharge); }
        void showNoviceGift() override { ++test.noviceGifts; }
        void showFriendList() override { ++test.friendLists; }
        void showAchievements() override { ++test.achievements; }
        void showTasks(int group) override { test.tasks.push_back(group); }
        MainUITest& test;
    };
    // Optional, so that SetUp and TearDown decide when each port is installed and removed, not the
    // construction of the fixture.
    std::optional<MainUiActionsPort::Scoped> handlers;
    std::optional<MainUiOffersPort::Scoped> offersPort;
    std::optional<MainUiTasksPort::Scoped> tasksPort;
};

TEST_F(MainUITest, ItemsReachTheirHandlers) {
    auto* ui = Controllers::ui;
    // Five items lead to the same mall tab: the first four ask for recharge 1, item 6 for recharge
    // 0.
    for (int item : {0, 1, 7, 12, 6}) ui->clickItem(item);
    EXPECT_THAT(mall, ElementsAre(Pair(0, 1), Pair(0, 1), Pair(0, 1), Pair(0, 1), Pair(0, 0)));

    // The second argument travels through clickItem and arrives as the task group.
    ui->clickItem(UIController::ITEM_TASK, 7);
    ui->clickItem(UIController::ITEM_ACHIEVEMENT);
    EXPECT_THAT(tasks, ElementsAre(7));
    EXPECT_EQ(achievements, 1);
    ui->clickItem(UIController::ITEM_FRIENDS);
    ui->clickItem(UIController::ITEM_GIFT);
    EXPECT_EQ(friendLists, 1);
    EXPECT_EQ(noviceGifts, 1);

    ui->clickItem(UIController::ITEM_SETTING);
    EXPECT_NE(openBox(GameView::BOX_SETTING), nullptr);
    ui->clickItem(UIController::ITEM_BAG);
    EXPECT_NE(openBox(GameView::BOX_BAG), nullptr);
    ui->clickItem(UIController::ITEM_FLY);
    EXPECT_NE(openBox(GameView::BOX_NEWBIES_ACCELERATION), nullptr);

    // The click toggles the setting, so the test compares with the value before it and assumes no
    // default.
    const bool notice = user().getIsEnableNotice();
    ui->clickItem(UIController::ITEM_NOTICE);
    EXPECT_NE(user().getIsEnableNotice(), notice);

    ui->clickItem(UIController::ITEM_BACK);
    ui->clickItem(UIController::ITEM_MORE_GAMES);
    // ElementsAre matches the whole list, so an extra event fails the test just as a missing one
    // does.
    EXPECT_THAT(asyncEvents(), ElementsAre("backClick", "moreGames"));
}

TEST_F(MainUITest, UnknownAndSilentItemsDoNothing) {
    // A count taken beforehand lets the test hold whether or not boxes are already open.
    const std::size_t boxes = GameView::getInstance()->getBoxList().size();
    // Includes -1, so a number below the valid items has to be ignored too.
    for (int item : {4, 8, 19, 20, 21, 30, 34, 35, 37, 39, 40, -1}) Controllers::ui->clickItem(item);
    EXPECT_TRUE(mall.empty());
    EXPECT_TRUE(tasks.empty());
    EXPECT_EQ(achievements + friendLists + noviceGifts, 0);
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), boxes);
    EXPECT_TRUE(asyncEvents().empty());
}

TEST_F(MainUITest, ElevatorButtonsAndTheirPressesSteerTheCar) {
    controllers.create(Controllers::elevator);
    const OwnTowerScene tower;
    ASSERT_TRUE(tower.loaded());
    UserBuildingSceneView* scene = OwnTowerScene::show();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getBuildingView(), nullptr);
    ElevatorView* car = scene->getBuildingView()->getElevatorView();
    ASSERT_NE(car, nullptr);
    std::vector<int> moves;
    // Samples the car right after each touch step; the four samples form the sequence compared at
    // the end.
    auto state = [&] { moves.push_back(car->getState()); };
    UserMainUIView* view = showMainUI();
    ASSERT_NE(view, nullptr);
    view->showElevatorControl();
    EXPECT_TRUE(view->getElevatorContainerVisible());
    EXPECT_FALSE(view->group("left")->isVisible());

    engine::Node* up = seek(view->group("bottom"), "btn_up_elevtor");
    // Touches are given in world coordinates, so the button's centre is converted from its own
    // space first.
    const engine::Vec2 p = up->toWorld({up->contentSize().width / 2, up->contentSize().height / 2});
    engine::Input::touchBegan(1, p.x, p.y);
    state();
    // A finger that drifts 5 units before lifting still counts as letting go of the button, so the
    // car has to brake rather than keep rising.
    engine::Input::touchMoved(1, p.x + 5, p.y);
    engine::Input::touchEnded(1, p.x + 5, p.y);
    state();
    engine::Node* down = seek(view->group("bottom"), "btn_down_elevtor");
    const engine::Vec2 q = down->toWorld({down->contentSize().width / 2, down->contentSize().height / 2});
    engine::Input::touchBegan(1, q.x, q.y);
    state();
    engine::Input::touchEnded(1, q.x, q.y);
    state();
    EXPECT_THAT(moves, ElementsAre(ElevatorView::UP, ElevatorView::BRAKING, ElevatorView::DOWN, ElevatorView::BRAKING));
}

TEST_F(MainUITest, ElevatorTaskShowsItsButtonAndTheSteeringPanel) {
    // Grows the tower past the floor count that unlocks elevator tasks; before that a start could
    // not be expected to succeed.
    growTo(Configures::system->elevatorTaskUnlock + 3);
    UserMainUIView* view = showMainUI();
    engine::Node* left = view->group("left");
    ASSERT_FALSE(seek(left, "btn_elevator")->isVisible());
    ElevatorInfo* car = Models::building->getElevator();
    bool started = false;
    // One attempt is not certain to start a task, so up to 50 are made and the assertion below
    // stops the test if none did.
    for (int i = 0; i < 50 && !started; ++i) started = car->startTask(nullptr);
    ASSERT_TRUE(started);
    // The test does not choose the kind of task. It reads the kind that came up and expects
    // exactly one of the two buttons for it.
    const bool vip = ElevatorInfo::isVIPTask(car->getTaskType());
    EXPECT_EQ(seek(left, "btn_vip")->isVisible(), vip);
    EXPECT_EQ(seek(left, "btn_elevator")->isVisible(), !vip);

    // Choosing a floor swaps the left buttons and the menu for the steering panel; cancelling
    // brings the left group back, but with neither task button showing.
    car->startSelectFloor();
    EXPECT_TRUE(view->getElevatorContainerVisible());
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(seek(view->group("bottom"), "menu")->isVisible());
    car->cancelTask();
    EXPECT_FALSE(view->getElevatorContainerVisible());
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(seek(left, "btn_vip")->isVisible());
    EXPECT_FALSE(seek(left, "btn_elevator")->isVisible());
}

TEST_F(MainUITest, LayoutsHoldEveryWidgetTheViewsLookUp) {
    // The miss counter is compared with its own earlier value, so misses from before this test do
    // not count.
    const auto before = engine::test::lookupMisses();
    UserMainUIView* view = showMainUI();
    view->setMenuVisible(true);
    view->showElevatorControl();
    view->showFloorControl();
    view->setGoodsArrowVisible(true);
    for (int item :
         {UIController::ITEM_SETTING, UIController::ITEM_BAG, UIController::ITEM_FLY, UIController::ITEM_USER_INFO})
        Controllers::ui->clickItem(item);
    // All four boxes must really have opened, otherwise their lookups were never tried and an
    // unchanged miss count would prove little.
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 4u);
    EXPECT_EQ(engine::test::lookupMisses(), before);
}

TEST_F(MainUITest, NoticeStateFollowsTheFinishedAchievements) {
    bool finished = false;
    // Captures the flag by reference, so flipping it later changes the answer without installing a
    // new function. Only group 0 ever reports a finish.
    taskModel->finished = [&](int group) { return group == 0 && finished; };
    UserMainUIView* view = showMainUI();
    engine::Node* menuMark = seek(view->group("bottom"), "mark_menu");
    engine::Node* achievementMark = seek(view->group("centre"), "mark_achievement");
    EXPECT_FALSE(menuMark->isVisible());
    finished = true;
    // The flag alone changes nothing on screen; the marks are asked for again in this call.
    Controllers::ui->updateHomeItemNoticeState();
    EXPECT_TRUE(menuMark->isVisible());
    EXPECT_TRUE(achievementMark->isVisible());
    // A visible mark runs a single action, and hiding it must stop that action as well.
    EXPECT_EQ(engine::runningActions(achievementMark).size(), 1u);
    finished = false;
    Controllers::ui->updateHomeItemNoticeState();
    EXPECT_FALSE(achievementMark->isVisible());
    EXPECT_TRUE(engine::runningActions(achievementMark).empty());

    // Another UI view current: nothing to update.
    GameView::getInstance()->removeCurUIView();
    // The answer is turned back to true so that a refresh would have a mark to show; the call must
    // simply return with no main UI current.
    finished = true;
    Controllers::ui->updateHomeItemNoticeState();
}

TEST_F(MainUITest, GoldCounterShortensFromOneHundredThousand) {
    UserMainUIView* view = showMainUI();
    auto* coin = seekAs<engine::ui::Text>(view->group("bottom"), "lb_num_coin");
    // The last value printed in full; one more coin switches to the short form.
    setResource(ResourceId_Gold, 99999);
    EXPECT_EQ(coin->text(), "99999");
    setResource(ResourceId_Gold, 100000);
    EXPECT_EQ(coin->text(), Utils::currencySplit(100000, "kmb"));
    // Guards the line above: if currencySplit returned the plain number, that comparison would
    // pass without any shortening.
    EXPECT_NE(coin->text(), "100000");
    // Diamonds go through the splitter at 1234 already, far below the point where gold starts to
    // be shortened.
    setResource(ResourceId_Diamond, 1234);
    EXPECT_EQ(seekAs<engine::ui::Text>(view->group("bottom"), "lb_num_diamond")->text(),
              Utils::currencySplit(1234, "kmb"));
}

TEST_F(MainUITest, MenuOpensOnlyFromItsButton) {
    UserMainUIView* view = showMainUI();
    EXPECT_FALSE(view->getMenuVisible());
    press(seek(view->group("bottom"), "btn_menu"));
    EXPECT_TRUE(view->getMenuVisible());
    // A tap on the tower behind the open menu is swallowed by the menu's shade.
    EXPECT_TRUE(engine::Input::tap(540, 1500));
    EXPECT_TRUE(view->getMenuVisible());

    // Choosing an entry closes the menu and still runs the entry's handler, so both are checked
    // after one press.
    press(seek(view->group("centre"), "btn_achievement"));
    EXPECT_FALSE(view->getMenuVisible());
    EXPECT_EQ(achievements, 1);

    press(seek(view->group("bottom"), "btn_menu"));
    press(seek(view->group("centre"), "btn_setBig"));
    EXPECT_FALSE(view->getMenuVisible());
    EXPECT_NE(openBox(GameView::BOX_SETTING), nullptr);
    // Closing must also empty the blurred background, or its content would stay behind the closed
    // menu.
    EXPECT_TRUE(seek(view->group("centre"), "blur_bg")->children().empty());
}

TEST_F(MainUITest, VisibleTopButtonsCloseUpFromTheFirstSlot) {
    // Sets up a gap in the row: a bought gift hides its button, a bonus on every pack shows the
    // first-recharge one, and six floors show the daily one. The two visible buttons must then
    // take point1 and point2 with no hole left for the hidden ones.
    offers->bought = true;
    offers->addition = [](int) { return 50; };
    growTo(6);
    UserMainUIView* view = showMainUI();
    ASSERT_FALSE(top(view, "btn_gift")->isVisible());
    ASSERT_FALSE(top(view, "btn_fly")->isVisible());
    ASSERT_TRUE(top(view, "btn_first")->isVisible());
    ASSERT_TRUE(top(view, "btn_daily")->isVisible());
    EXPECT_EQ(top(view, "btn_first")->position(), top(view, "point1")->position());
    EXPECT_EQ(top(view, "btn_daily")->position(), top(view, "point2")->position());
}

TEST_F(MainUITest, DailyButtonFromTheSixthFloor) {
    growTo(5);
    UserMainUIView* view = showMainUI();
    EXPECT_FALSE(top(view, "btn_daily")->isVisible());
    growTo(6);
    // The button is worked out again only when asked in this test, so the call follows the sixth
    // floor.
    view->updateDailyRewardBtn();
    EXPECT_TRUE(top(view, "btn_daily")->isVisible());
}

TEST_F(MainUITest, DailyMarkGoesWhenTheRewardIsClaimed) {
    growTo(6);
    UserMainUIView* view = showMainUI();
    engine::Node* mark = seek(top(view, "btn_daily"), "icon_mark");
    ASSERT_TRUE(user().hasDailyReward());
    EXPECT_TRUE(mark->isVisible());
    // Claiming has to reach the open view by itself: no update call follows, the mark goes and the
    // button stays.
    user().addDailyRewardDays();
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(top(view, "btn_daily")->isVisible());
}

TEST_F(MainUITest, GiftButtonCarriesItsLightUntilThePackIsBought) {
    // A reference, because the callback is still empty here and is filled in when the view
    // registers itself.
    std::function<void()>& onBought = offers->onBought;
    UserMainUIView* view = showMainUI();
    engine::Node* gift = top(view, "btn_gift");
    ASSERT_TRUE(gift->isVisible());
    EXPECT_NE(gift->childByTag(100), nullptr);
    EXPECT_EQ(gift->position(), top(view, "point1")->position());
    ASSERT_TRUE(onBought);
    // The flag is set before the callback runs, because the view asks noviceGiftPurchased again to
    // decide what to show.
    offers->bought = true;
    onBought();
    EXPECT_FALSE(gift->isVisible());
    // The light attached under tag 100 must go too, not just be hidden along with its button.
    EXPECT_TRUE(gift->children().empty());
}

TEST_F(MainUITest, FirstRechargeHiddenOnceAnyPackGivesNoBonus) {
    // Pack 2 alone has no bonus while the rest give 30, so a check for "some pack has a bonus"
    // would wrongly show the button.
    offers->addition = [](int id) { return id == 2 ? 0 : 30; };
    UserMainUIView* view = showMainUI();
    EXPECT_FALSE(top(view, "btn_first")->isVisible());
    EXPECT_TRUE(top(view, "btn_first")->children().empty());
}

TEST_F(MainUITest, GoodsArrowBobsUnderOneAction) {
    UserMainUIView* view = showMainUI();
    view->setGoodsArrowVisible(true);
    // The repeated call must not stack a second bobbing action on the arrow.
    view->setGoodsArrowVisible(true);
    engine::Node* arrow = top(view, "ico_up");
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_EQ(engine::runningActions(arrow).size(), 1u);
    view->setGoodsArrowVisible(false);
    EXPECT_FALSE(arrow->isVisible());
}

TEST_F(MainUITest, GoldEffectFliesIntoTheCoinIconAndGoes) {
    UserMainUIView* view = showMainUI();
    engine::Node* gold = engine::Node::create();
    GameView::getInstance()->getSceneLayer()->addChild(gold);
    view->setGoldArmature(gold);
    engine::Node* icon = seek(view->group("bottom"), "ico_coin");
    // The effect leaves the scene layer and becomes a child of the icon, so the positions below
    // are in the icon's space.
    EXPECT_EQ(gold->parent(), icon);
    engine::test::runFrames(30);
    // After 30 frames the effect stands 48 units right of the icon's middle; by frame 100 it has
    // removed itself.
    EXPECT_FLOAT_EQ(gold->position().x, icon->contentSize().width / 2 + 48);
    engine::test::runFrames(70);
    EXPECT_TRUE(icon->children().empty());
}

TEST_F(MainUITest, MaterialEffectFliesIntoTheGoodsIconThroughTheTowerPort) {
    UserMainUIView* view = showMainUI();
    engine::Node* drop = engine::Node::create();
    GameView::getInstance()->getSceneLayer()->addChild(drop);
    // SetUp above does not install this port, so its presence is checked before get() is used.
    ASSERT_TRUE(MainUiDropsPort::installed());
    EXPECT_TRUE(MainUiDropsPort::get().takeMaterial(drop));
    engine::Node* icon = seek(view->group("top"), "ico_goods");
    EXPECT_EQ(drop->parent(), icon);
    engine::test::runFrames(40);
    EXPECT_TRUE(icon->children().empty());

    // The port outlives the main UI. With no main UI current it has to answer false, which tells
    // the caller that the node was not taken.
    GameView::getInstance()->removeCurUIView();
    engine::Node* other = engine::Node::create();
    EXPECT_FALSE(MainUiDropsPort::get().takeGold(other));
}

// Adds helpers for posting progress and finding the icon slots to the main UI fixture.
class TaskIconTest : public MainUITest {
protected:
    engine::Vec2 slot(UserMainUIView* view, const char* name) {
        return seek(view->group("left_top"), name)->position();
    }
    // A fake task's progress as the model would post it.
    void progress(AchievementState state, FakeTask* task) {
        // A failed assertion leaves just this helper; the calling test goes on, with nothing
        // posted.
        ASSERT_TRUE(taskModel->progress);
        // The posted state and the task's own state are separate. A test that moves a task on must
        // set task->state first, or describe would still report the old one.
        taskModel->progress(state, taskModel->idOf(*task));
    }
    TaskId idOf(FakeTask* task) { return taskModel->idOf(*task); }
};

// An icon for every task icon the layout has, on the shortest screen the game sets up and on taller
// ones: every button of the main screen (the elevator's and the VIP's among them, as a waiting
// passenger shows them) stays within a finger's reach, and so does the opened menu's.
TEST_F(TaskIconTest, EveryTaskIconLeavesEveryButtonOfTheMainScreenInReach) {
    // Hides the fixture's list of the same name, which records opened task groups.
    std::vector<FakeTask> tasks;
    {
        engine::Retained<engine::Node> layout(engine::ui::LayoutLoader::load("mainUI.csb"));
        ASSERT_TRUE(layout);
        // Takes the icon names from the layout itself, so a new "task_" node is covered without
        // touching the test. Groups count from 1, which keeps every one of them out of group 0.
        for (engine::Node* n : engine::findByName(layout.get(), "left_top")->children())
            if (n->name().rfind("task_", 0) == 0)
                tasks.push_back({static_cast<int>(tasks.size()) + 1, n->name(), AchievementState_Underway});
    }
    // A lower bound, so that renamed layout nodes cannot leave the loops below with nothing to
    // check.
    ASSERT_GE(tasks.size(), 6u);
    // Pointers are taken only once the vector is complete, since a growing vector moves its
    // elements.
    for (FakeTask& t : tasks) taskModel->current.push_back(&t);
    // The shortest height comes from the game's own calculation for a 1080 by 1620 screen.
    for (const float height : {ResolutionManager::designHeight(1080, 1080 * 1.5f), 1920.0f, 2400.0f}) {
        SCOPED_TRACE(height);
        // The design size is set before the view is created, so the layout is built for this
        // height.
        engine::Director::instance().view()->setDesignSize(1080, height);
        UserMainUIView* view = showMainUI();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->getTaskIcons().size(), tasks.size());
        for (const char* button : {"btn_elevator", "btn_vip"}) {
            SCOPED_TRACE(button);
            // Shown one at a time, because a waiting passenger brings up either the elevator
            // button or the VIP one, never both.
            seek(view->group("left"), button)->setVisible(true);
            for (const std::string& fault : finger::faults(view)) ADD_FAILURE() << fault;
            seek(view->group("left"), button)->setVisible(false);
        }
        view->setMenuVisible(true);
        // With the menu open only the "centre" group is scanned, as its shade keeps touches from
        // what lies behind.
        for (const std::string& fault : finger::faults(seek(view, "centre"))) ADD_FAILURE() << "menu: " << fault;
        // Drops the view so that the next height starts with a new one.
        GameView::getInstance()->removeCurUIView();
    }
}

TEST_F(TaskIconTest, StartingIconsTakeTheSlotsInOrderAndSkipAchievements) {
    // Two of the four must get no icon: the achievement because of its group 0, the last because
    // its reward is already received.
    FakeTask build{1, "task_build", AchievementState_Underway}, achievement{0, "task_build", AchievementState_Underway},
        shop{2, "task_shop", AchievementState_Finished}, done{3, "task_shop", AchievementState_Received};
    taskModel->current = {&build, &achievement, &shop, &done};
    UserMainUIView* view = showMainUI();
    ASSERT_EQ(view->getTaskIcons().size(), 2u);
    EXPECT_EQ(view->getTaskIcons()[0].first, idOf(&build));
    EXPECT_EQ(view->getTaskIcons()[0].second->position(), slot(view, "point1"));
    EXPECT_EQ(view->getTaskIcons()[1].second->position(), slot(view, "point2"));
    // The tag is the group, not the id: currentTasks hands out ids 1 to 4 in list order, so this
    // task has id 3 but group 2.
    EXPECT_EQ(view->getTaskIcons()[1].second->tag(), 2);
    press(view->getTaskIcons()[1].second);
    EXPECT_THAT(tasks, ElementsAre(2));
}

TEST_F(TaskIconTest, TwoGroupsInOneFrameSlideInOneAfterTheOther) {
    UserMainUIView* view = showMainUI();
    ASSERT_TRUE(taskModel->progress);
    FakeTask a{1, "task_build", AchievementState_Underway}, b{2, "task_shop", AchievementState_Underway};
    progress(AchievementState_Underway, &a);
    // Arrives while the first icon is still sliding, so it has to wait: one icon now, two after 40
    // frames, idle after 80.
    progress(AchievementState_Underway, &b);
    EXPECT_EQ(view->getTaskIcons().size(), 1u);
    EXPECT_TRUE(view->isIconAnimationBusy());
    engine::test::runFrames(40);
    ASSERT_EQ(view->getTaskIcons().size(), 2u);
    engine::test::runFrames(40);
    EXPECT_FALSE(view->isIconAnimationBusy());
    // The latest icon takes the first slot and pushes the earlier one to the second.
    EXPECT_EQ(view->getTaskIcons()[0].first, idOf(&b));
    EXPECT_EQ(view->getTaskIcons()[0].second->position(), slot(view, "point1"));
    EXPECT_EQ(view->getTaskIcons()[1].second->position(), slot(view, "point2"));
}

TEST_F(TaskIconTest, RewardDuringTheSlideInRemovesAfterIt) {
    UserMainUIView* view = showMainUI();
    FakeTask a{1, "task_build", AchievementState_Underway};
    progress(AchievementState_Underway, &a);
    // The reward lands in mid-slide. The icon stays listed until the slide ends, then leaves the
    // list, and the view is busy for some frames more while it goes.
    a.state = AchievementState_Received;
    progress(AchievementState_Received, &a);
    EXPECT_EQ(view->getTaskIcons().size(), 1u);
    engine::test::runFrames(40);
    EXPECT_TRUE(view->getTaskIcons().empty());
    engine::test::runFrames(40);
    EXPECT_FALSE(view->isIconAnimationBusy());
    // Looks for tag 1, the group of the removed task, among the children of the node that holds
    // the slots.
    EXPECT_EQ(seek(view->group("left_top"), "point1")->parent()->childByTag(1), nullptr);
    // A record that never had an icon changes nothing.
    FakeTask stray{4, "task_shop", AchievementState_Received};
    progress(AchievementState_Received, &stray);
    EXPECT_FALSE(view->isIconAnimationBusy());
}

TEST_F(TaskIconTest, FinishedTaskShowsItsMarkAndReportsIt) {
    UserMainUIView* view = showMainUI();
    FakeTask a{1, "task_build", AchievementState_Underway};
    progress(AchievementState_Underway, &a);
    // The pointer is kept across the state change: the same widget must be updated, with child 200
    // replaced by child 100, not a new icon made.
    engine::ui::Widget* icon = view->getTaskIcons()[0].second;
    EXPECT_NE(icon->childByTag(200), nullptr);
    a.state = AchievementState_Finished;
    progress(AchievementState_Finished, &a);
    EXPECT_NE(icon->childByTag(100), nullptr);
    EXPECT_EQ(icon->childByTag(200), nullptr);
    auto events = statsEvents();
    ASSERT_FALSE(events.empty());
    // Only the last event is compared, so events recorded before the finish do not matter.
    EXPECT_EQ(events.back().first, "10200");
}

}  // namespace
