/*
 * Tests the common behaviour of boxes built on BoxViewBase, together with the box table, the
 * loading box and the waiting overlay. TimedBox stands for a typical box: init builds its layout,
 * close button and timer, and showBox registers observers on two status channels. Tests put it
 * straight into the box layer, tap at fixed points of a 1080 x 1920 window and advance time by
 * frames or seconds. Closing is judged by its effects: live object counts, texture clean-ups,
 * remaining observer entries and timer loops.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Input.h"
#include "engine/Textures.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxViewBase.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/WaitingBox.h"

namespace {

// Two separate enum types give two separate channels, so a test can tell whether a closed box is
// dropped from both and not just from one.
enum TestStatus : int { TEST_STATUS_A = 1, TEST_STATUS_B = 2 };
enum OtherStatus : int { OTHER_STATUS = 7 };

}  // namespace

// A specialisation must be declared in a scope that encloses its primary template, so the unnamed
// namespace is closed for these two and reopened afterwards.
template <>
struct StatusChannel<TestStatus> : ChannelTypes<BoxViewBase*, NoPayload> {};

template <>
struct StatusChannel<OtherStatus> : ChannelTypes<BoxViewBase*, NoPayload> {};

namespace {

// A box as the subsystems write them: layout, close button, a timer and observers.
class TimedBox : public BoxViewBase {
public:
    static TimedBox* create() { return engine::create<TimedBox>(); }
    // The base init has to succeed first, since the layout, close button and timer are added to
    // what it sets up. The timer starts here, so a box ticks even before it is shown.
    bool init() override {
        if (!BoxViewBase::init()) return false;
        _showStyle = 1;
        initWidgetRoot("confirm.csb");
        initCloseBtn();
        startTimer();
        return true;
    }
    // Observers are registered on showing, not in init, so a box that was only created hears
    // nothing. The callbacks capture this, so they must not run once the box is destroyed.
    void showBox() override {
        BoxViewBase::showBox();
        auto* nm = NotificationManager::getInstance();
        nm->getImpl(TEST_STATUS_A)
            ->addObserver(
                TEST_STATUS_A, [this](auto&&...) { ++heard; }, this, nullptr, PRIORITY_NORMAL);
        nm->getImpl(OTHER_STATUS)
            ->addObserver(
                OTHER_STATUS, [this](auto&&...) { ++heard; }, this, nullptr, PRIORITY_NORMAL);
    }
    void onTimer(void*) override { ++ticks; }
    void onCloseClick(engine::ui::Widget*) override { closeBox(); }
    int ticks = 0;
    int heard = 0;
};

class BoxViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        view = GameView::getInstance();
    }
    // A button on the scene layer, under where boxes sit, away from every box widget.
    engine::ui::Button* buttonBelow(int& clicks) {
        auto* button = engine::ui::Button::create("other/btn_ok.png");
        // Well clear of the centred layout, which spans y 680 to 1240, and of the close button in
        // the corner at (1080, 0). A tap here reaches the button unless a box takes the touch.
        button->setPosition(200, 1800);
        // The counter is captured by reference, so the caller's int must outlive the last tap.
        button->setClickHandler([&clicks](engine::ui::Widget*) { ++clicks; });
        view->getSceneLayer()->addChild(button);
        return button;
    }
    // Adds the box to the layer directly, without GameView creating it. It stays hidden until the
    // test calls showBox.
    TimedBox* open() {
        auto* box = TimedBox::create();
        view->getBoxLayer()->addChild(box, 1000);
        return box;
    }
    GameView* view = nullptr;
};

TEST_F(BoxViewTest, InitialisedBoxHasItsLayersHiddenAndCentred) {
    TimedBox* box = open();
    EXPECT_FALSE(box->isVisible());
    ASSERT_NE(box->getContainer(), nullptr);
    EXPECT_EQ(box->childByTag(20), box->getContainer());
    auto* blur = dynamic_cast<BlurBg*>(box->childByTag(9));
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->contentSize(), (engine::Size{1080, 1920}));
    EXPECT_EQ(blur->position(), (engine::Vec2{540, 960}));
    auto* dim = dynamic_cast<engine::ColourLayer*>(box->getContainer()->childByTag(10));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->colour(), (engine::Colour{0, 0, 0, 127}));
    ASSERT_NE(box->getWidgetRoot(), nullptr);
    EXPECT_EQ(box->getContainer()->childByTag(100), box->getWidgetRoot());
    // The offsets are half the space left over: (1080 - 900) / 2 = 90 and (1920 - 560) / 2 = 680.
    EXPECT_EQ(box->getWidgetRoot()->position(), (engine::Vec2{90, 680})) << "a 900 x 560 layout centred";
    engine::ui::Button* close = box->getCloseBtn();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(box->getContainer()->childByTag(200), close);
    EXPECT_EQ(close->name(), "CloseButton");
    // With this anchor the button extends from (1080, 0) towards smaller x and larger y, which is
    // why the tap at (1040, 40) in other tests hits it.
    EXPECT_EQ(close->anchor(), (engine::Vec2{1, 0}));
    EXPECT_EQ(close->position(), (engine::Vec2{1080, 0}));
    EXPECT_EQ(close->image(), "other/btn_close.png");
    EXPECT_EQ(close->pressedImage(), "other/btn_close2.png");
    // A second call must keep the existing button. The loop below counts by name, adding 1 for
    // each match, to show that no duplicate was added.
    box->initCloseBtn();
    EXPECT_EQ(box->getCloseBtn(), close);
    int buttons = 0;
    for (engine::Node* n : box->getContainer()->children()) buttons += n->name() == "CloseButton";
    EXPECT_EQ(buttons, 1);

    box->initWidgetRoot("loading.csb");
    EXPECT_EQ(box->getWidgetRoot()->name(), "loading");
    // The three are the dimming layer, the widget root and the close button. A fourth would mean
    // the old layout was left in place.
    EXPECT_EQ(box->getContainer()->children().size(), 3u) << "the second layout replaced the first";
}

TEST_F(BoxViewTest, AShownBoxTakesEveryTouchAHiddenOneLetsThemThrough) {
    int clicks = 0;
    buttonBelow(clicks);
    TimedBox* box = open();
    engine::Input::tap(200, 1800);
    EXPECT_EQ(clicks, 1) << "created, not shown";
    box->showBox();
    engine::Input::tap(200, 1800);
    EXPECT_EQ(clicks, 1) << "modal once shown";
    // The box is hidden by hand first, so that the next showBox is what would make it visible
    // again.
    box->setShowStyle(2);
    box->setVisible(false);
    box->showBox();
    EXPECT_FALSE(box->isVisible()) << "show style 2 stays hidden";
}

TEST_F(BoxViewTest, TimerTicksEverySecondAndAllocatesOnce) {
    TimedBox* box = open();
    const int first = box->getTimerId();
    ASSERT_NE(first, 0);
    // Starting a running timer changes nothing, so the id stays the same and the box does not tick
    // twice as fast.
    box->startTimer();
    EXPECT_EQ(box->getTimerId(), first);
    // Slightly more than three seconds, so the third tick is certainly due. Three or four are
    // accepted, which keeps the test independent of where in the second the timer began.
    seconds(3.01);
    EXPECT_GE(box->ticks, 3);
    EXPECT_LE(box->ticks, 4);
    box->stopTimer();
    EXPECT_EQ(box->getTimerId(), 0);
    int ticks = box->ticks;
    seconds(2);
    EXPECT_EQ(box->ticks, ticks);
    box->startTimer();
    // Ids are not reused here: after a stop, the next start must give a higher one.
    EXPECT_GT(box->getTimerId(), first) << "a new timer, a new id";
}

TEST_F(BoxViewTest, ClosingThroughItsCloseButtonRemovesTheBoxFromEveryObserverAndStopsItsTimer) {
    TimedBox* timed = open();
    timed->showBox();
    auto* nm = NotificationManager::getInstance();
    nm->getImpl(TEST_STATUS_A)->post(TEST_STATUS_A, nullptr);
    EXPECT_EQ(timed->heard, 1);
    // The id is copied now because the box is gone when the timer is checked at the end.
    const int timer = timed->getTimerId();
    ASSERT_NE(timer, 0);
    seconds(1.5);
    const int fired = TimerManager::getInstance()->getLoopedCount(timer);
    ASSERT_GE(fired, 1);
    const std::size_t liveBefore = engine::Object::liveCountOf<TimedBox>();
    const int removeUnusedBefore = engine::Textures::instance().removeUnusedCalls();

    // closeBox is called directly here. The route from a tap through onCloseClick is covered by
    // CloseButtonClosesTheBox.
    timed->closeBox();
    // Destruction is checked after one frame rather than straight after the call.
    frames(1);
    EXPECT_EQ(engine::Object::liveCountOf<TimedBox>(), liveBefore - 1) << "closed means destroyed";
    EXPECT_EQ(engine::Textures::instance().removeUnusedCalls(), removeUnusedBefore + 1);
    // Posting after the box is destroyed must not run its callbacks, and it is this post that
    // clears the stale entries counted below.
    nm->getImpl(TEST_STATUS_A)->post(TEST_STATUS_A, nullptr);
    nm->getImpl(OTHER_STATUS)->post(OTHER_STATUS, nullptr);
    EXPECT_EQ(nm->getImpl(TEST_STATUS_A)->entryCount(TEST_STATUS_A), 0u) << "dropped at the next post";
    EXPECT_EQ(nm->getImpl(OTHER_STATUS)->entryCount(OTHER_STATUS), 0u);
    seconds(2);
    // Only a growing count would show that the timer is still running, so anything up to the
    // earlier value passes.
    EXPECT_LE(TimerManager::getInstance()->getLoopedCount(timer), fired) << "its timer fires no more";
}

TEST_F(BoxViewTest, WithoutThePurgeFlagClosingLeavesTheTextures) {
    TimedBox* box = open();
    // With the flag left as it is, closing a box adds one clean-up call, as the test above
    // expects. Switched off, the count must not move.
    box->setPurge(false);
    const int before = engine::Textures::instance().removeUnusedCalls();
    box->closeBox();
    EXPECT_EQ(engine::Textures::instance().removeUnusedCalls(), before);
}

TEST_F(BoxViewTest, CloseButtonClosesTheBox) {
    TimedBox* box = open();
    box->showBox();
    const std::size_t live = engine::Object::liveCountOf<TimedBox>();
    // 40 units in from both edges of the corner where the close button sits.
    engine::Input::tap(1040, 40);
    frames(1);
    EXPECT_EQ(engine::Object::liveCountOf<TimedBox>(), live - 1);
    (void)box;
}

TEST_F(BoxViewTest, TableRemembersWhereTheTouchEnded) {
    struct Source : engine::TableViewDataSource, engine::TableViewDelegate {
        int numberOfCellsInTableView(engine::TableView*) override { return 3; }
        engine::Size tableCellSizeForIndex(engine::TableView*, int) override { return {400, 100}; }
        engine::TableCell* tableCellAtIndex(engine::TableView* t, int) override {
            // A cell from the table's reuse pool is preferred, and a new one is made only when
            // there is none.
            engine::TableCell* c = t->reusableCell();
            return c ? c : engine::TableCell::create();
        }
        void tableCellTouched(engine::TableView* t, engine::TableCell*) override {
            // The cast holds because this source serves only the BoxTableView created below. The
            // end point is read inside the callback, so the table must store it before telling its
            // delegate.
            seen.push_back(static_cast<BoxTableView*>(t)->getTouchEndPoint());
        }
        std::vector<engine::Vec2> seen;
    } source;
    BoxTableView* table = BoxTableView::create(&source, {400, 300});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->name(), "TabView");
    EXPECT_EQ(table->getTouchEndPoint(), (engine::Vec2{}));
    table->setDelegate(&source);
    table->setPosition(100, 100);
    view->getSceneLayer()->addChild(table);
    engine::Input::touchBegan(1, 150, 150);
    // The finger moves by (3, 2), which still counts as a touch on the cell, and the end point is
    // reported rather than the start.
    engine::Input::touchEnded(1, 153, 152);
    EXPECT_THAT(source.seen, testing::ElementsAre(engine::Vec2{153, 152}));
    engine::Input::touchBegan(2, 150, 150);
    // A cancelled touch updates the end point as well.
    engine::Input::touchCancelled(2, 160, 170);
    EXPECT_EQ(table->getTouchEndPoint(), (engine::Vec2{160, 170}));
}

TEST_F(BoxViewTest, LoadingBoxFillsTheWindowAndClampsItsPercentage) {
    auto* box = dynamic_cast<LoadingBox*>(view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getShowStyle(), 0);
    EXPECT_EQ(box->getCloseBtn(), nullptr);
    EXPECT_EQ(box->getTimerId(), 0);
    EXPECT_EQ(box->getWidgetRoot()->position(), (engine::Vec2{}));
    EXPECT_EQ(box->getProgressBar()->percent(), 0);
    // Values outside 0 to 100 are pulled to the nearer end, so 150 becomes 100 and -5 becomes 0,
    // while 42.5 passes unchanged.
    for (auto [in, out] : {std::pair{150.0f, 100.0f}, {-5.0f, 0.0f}, {42.5f, 42.5f}}) {
        box->setPercent(in);
        EXPECT_EQ(box->getProgressBar()->percent(), out) << in;
    }
}

TEST_F(BoxViewTest, WaitingOverlayCountsItsWaitsAndBlocksEverything) {
    WaitingBox* waiting = view->getWaittingBox();
    EXPECT_EQ(waiting->parent(), view->getScene());
    EXPECT_EQ(waiting->tag(), 50);
    // Asking again returns the same overlay, and the count below shows that it was added to the
    // scene only once.
    EXPECT_EQ(view->getWaittingBox(), waiting);
    int added = 0;
    for (engine::Node* n : view->getScene()->children()) added += n == waiting;
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(waiting->position(), (engine::Vec2{540, 960}));

    int clicks = 0;
    buttonBelow(clicks);
    TimedBox* box = open();
    box->showBox();
    int closeClicks = 0;
    // Replaces the handler that would close the box, so that the box stays open and a tap can be
    // tried twice.
    box->getCloseBtn()->setClickHandler([&](engine::ui::Widget*) { ++closeClicks; });

    // Waits nest: the overlay stays visible until as many closes as shows have come. The count
    // runs 1, 2, 1, 0, 0, 1, so a surplus close stops at 0 and the next show is still enough to
    // make the overlay visible.
    struct Step {
        void (WaitingBox::*op)();
        int count;
        bool visible;
    } steps[] = {
        {&WaitingBox::show, 1, true},   {&WaitingBox::show, 2, true},   {&WaitingBox::close, 1, true},
        {&WaitingBox::close, 0, false}, {&WaitingBox::close, 0, false}, {&WaitingBox::show, 1, true},
    };
    for (const auto& s : steps) {
        (waiting->*s.op)();
        EXPECT_EQ(waiting->getCount(), s.count);
        EXPECT_EQ(waiting->isVisible(), s.visible);
    }
    engine::Input::tap(1040, 40);
    EXPECT_EQ(closeClicks, 0) << "an open box gets nothing while waiting";
    // The steps end with one open wait. Ending it brings the count to 0, and the same tap then
    // reaches the box.
    waiting->close();
    engine::Input::tap(1040, 40);
    EXPECT_EQ(closeClicks, 1);
}

}  // namespace
