/*
 * Checks the helpers that keep tests apart. teardown::leftBehind() has to name whatever a test
 * leaves in the game's global state, and OwnedControllers and Fakes have to undo what was done
 * through them. The first test leaves one thing at a time and removes it again; the second watches
 * the order of destruction and the values restored.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/TestHooks.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "player/BagInfo.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "tests/common/Fakes.h"
#include "tests/common/OwnedControllers.h"
#include "tests/common/TeardownCheck.h"
#include "tests/player/ControllerFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A window and nothing else of the game's.
class TeardownCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        auto* view = engine::View::create("teardown");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        // A static initialiser runs once per process, so the box kind is registered a single time
        // although SetUp runs before each test.
        static const bool registered = BoxRegistry::add(
            GameView::BOX_SHOP, [] { return StandInBox::create(); },
            [](BoxViewBase* box, const BoxArgs&) { box->BoxViewBase::showBox(); });
        (void)registered;
    }
    void TearDown() override {
        GameView::destroyInstance();
        engine::test::resetEngine();
    }
};

TEST_F(TeardownCheckTest, NamesEachKindOfStateLeftBehindUntilItIsTakenAway) {
    ASSERT_THAT(teardown::leftBehind(), IsEmpty());
    OwnedControllers controllers;
    int target = 0;
    // Each row leaves one kind of state, gives the exact text expected for it, and knows how to
    // remove it.
    struct Case {
        const char* left;
        std::function<void()> leave;
        std::function<void()> takeAway;
    } cases[] =
        {
            {"controller box", [&] { controllers.create(Controllers::box); }, [&] { controllers.clear(); }},
            {"controller user", [&] { controllers.create(Controllers::user); }, [&] { controllers.clear(); }},
            {"model bag", [] { Models::bag = new BagInfo(); },
             [] {
        delete Models::bag;
        Models::bag = nullptr;
             }},
            {"1 timers", [] { TimerManager::getInstance()->alloc([](void*) {}, 1.0f, 0.0f, 0); },
             [] { TimerManager::getInstance()->clear(); }},
            {"1 scheduled call-backs",
             [&] {
        // The address of target is the key by which the call-back is found again and unscheduled.
        engine::Scheduler::instance().scheduleOnce([](float) {}, static_cast<const void*>(&target), 1.0f, "left");
             },
             [&] { engine::Scheduler::instance().unscheduleAll(&target); }},
      {"1 open boxes", [] { GameView::getInstance()->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL); },
       [] { GameView::getInstance()->removeAllBox(); }},
      };
    for (const Case& c : cases) {
        c.leave();
        // Exactly one entry may be reported, so a row that failed to clean up would also spoil the
        // next.
        EXPECT_THAT(teardown::leftBehind(), ElementsAre(c.left));
        c.takeAway();
        EXPECT_THAT(teardown::leftBehind(), IsEmpty()) << c.left;
    }
}

TEST_F(TeardownCheckTest, ControllersGoInReverseOrderOfMakingAndFakesComeBackAsTheyWere) {
    std::vector<std::string> order;
    // Writes its name down when destroyed, which makes the order of destruction visible. The list
    // it refers to has to outlive it.
    struct Noted : ControllerBase {
        Noted(std::vector<std::string>& order, std::string name) : order(order), name(std::move(name)) {}
        ~Noted() override { order.push_back(name); }
        std::vector<std::string>& order;
        std::string name;
    };
    int value = 1;
    std::string text = "kept";
    {
        // The inner scope ends the life of both helpers before the restored values are checked.
        OwnedControllers controllers;
        Fakes fakes;
        Noted* first = nullptr;
        Noted* second = nullptr;
        controllers.create(first, order, "first");
        controllers.create(second, order, "second");
        fakes.set(value, 2);
        // Faking the same variable twice must still restore the 1 from before the first fake, not
        // the 2 in between.
        fakes.set(value, 3);
        fakes.keep(text) = "changed";
        EXPECT_EQ(value, 3);
        // Besides destroying the controllers, clear() sets the pointers they were made through
        // back to null.
        controllers.clear();
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
    }
    EXPECT_THAT(order, ElementsAre("second", "first"));
    EXPECT_EQ(value, 1) << "what was there before the first fake";
    EXPECT_EQ(text, "kept");
}

}  // namespace
