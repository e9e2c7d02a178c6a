/*
 * Feeds synthetic touches to scroll, list and page views, advances time by hand with
 * test::runFrames, and reads back where the inner container stands. The fixtures attach each view
 * to the scene so that touches can reach it. Frame time passes only in runFrames, which lets a
 * test separate what happens at once from what needs frames. The list and page fixtures also log
 * the widget's events as strings, so their order and index are checked together.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Input.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ScrollViewTest : public UiTest {
protected:
    // 100 x 200 view onto a 100 x 500 container, top-aligned: its y runs from -300 to 0.
    ui::ScrollView* view(ui::ScrollView* v = nullptr) {
        if (!v) v = ui::ScrollView::create();
        v->setContentSize(100, 200);
        v->setInnerSize({100, 500});
        scene->addChild(v);
        return v;
    }
    float y(ui::ScrollView* v) const { return v->inner()->position().y; }
    // No frame runs between the three events, so the drag has a distance but no duration, and the
    // view gets no speed from it for inertia.
    void drag(float fromY, float toY) {
        Input::touchBegan(1, 50, fromY);
        Input::touchMoved(1, 50, toY);
        Input::touchEnded(1, 50, toY);
    }
};

TEST_F(ScrollViewTest, TheInnerSizeIsAtLeastTheViewsAndKeepsTheTopEdge) {
    ui::ScrollView* v = view();
    EXPECT_EQ(y(v), -300.0f);
    // Both sides are smaller than the view's, so the container is raised to 100 x 200; with the
    // top edges kept level, y becomes 200 - 200 = 0.
    v->setInnerSize({50, 100});
    EXPECT_EQ(v->innerSize(), (Size{100, 200}));
    EXPECT_EQ(y(v), 0.0f);
    v->addChild(Node::create());
    EXPECT_EQ(v->inner()->childCount(), 1u);
    EXPECT_EQ(v->treeChildren().size(), 1u);  // the real tree: view, container, children
}

TEST_F(ScrollViewTest, DraggingFollowsTheFingerAndStopsAtTheBoundariesWithoutBounce) {
    ui::ScrollView* v = view();
    v->setInertia(false);
    Input::touchBegan(1, 50, 100);
    Input::touchMoved(1, 50, 150);
    EXPECT_EQ(y(v), -250.0f);
    Input::touchMoved(1, 60, 900);
    EXPECT_EQ(y(v), 0.0f);
    EXPECT_EQ(v->inner()->position().x, 0.0f);  // vertical only
    Input::touchMoved(1, 60, -900);
    EXPECT_EQ(y(v), -300.0f);
    Input::touchEnded(1, 60, -900);
    test::runFrames(10);
    EXPECT_EQ(y(v), -300.0f);
}

TEST_F(ScrollViewTest, WithBounceTheContainerGoesPastAndReturnsInAThirdOfASecondEasedOut) {
    ui::ScrollView* v = view();
    v->setBounce(true);
    v->setInertia(false);
    drag(100, 420);  // 320 up: 20 past the bottom boundary
    EXPECT_EQ(y(v), 20.0f);
    EXPECT_TRUE(v->isAutoScrolling());
    // Two frames of 0.15 s cover the whole 0.3 s return. Halfway through, an eighth of the 20
    // points, 2.5, is still left.
    test::runFrames(1, 0.15f);
    EXPECT_NEAR(y(v), 20 * 0.125, 1e-4);  // t = 0.5: 1 - 0.5^3 of the way
    test::runFrames(1, 0.15f);
    EXPECT_EQ(y(v), 0.0f);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, InertiaCarriesTheLastMovesSpeedAndDecaysToRestInHalfASecond) {
    ui::ScrollView* v = view();
    Input::touchBegan(1, 50, 100);
    test::runFrames(1, kQuarter);
    Input::touchMoved(1, 50, 120);  // 20 points in 0.25 s: 80 points a second
    Input::touchEnded(1, 50, 120);
    EXPECT_EQ(y(v), -280.0f);
    // The speed falls evenly to zero over 0.5 s, so the distance covered is 80 * (t - t * t): 15
    // points at 0.25 s and 20 at 0.5 s, where the scroll ends.
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), -280.0f + 80 * 0.1875f);
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), -260.0f);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, NoInertiaWhenNoFrameTimePassedAndInertiaStopsAtABoundary) {
    ui::ScrollView* v = view();
    drag(100, 120);
    EXPECT_FALSE(v->isAutoScrolling());
    Input::touchBegan(1, 50, 100);
    test::runFrames(1, kQuarter);
    Input::touchMoved(1, 50, 370);  // to -10, then flung upwards at 1000 points a second
    Input::touchEnded(1, 50, 370);
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), 0.0f);
    EXPECT_FALSE(v->isAutoScrolling());
}

TEST_F(ScrollViewTest, AutoScrollEndsExactlyAtItsDestinationUnclampedAndATouchStopsIt) {
    ui::ScrollView* v = view();
    // The vector is the container's destination, not an offset, and false gives an even pace: a
    // quarter of the 340 points from -300 to 40 is 85, hence -215. The destination lies past the
    // bottom boundary, 0, and is reached all the same.
    v->startAutoScroll({0, 40}, 1.0f, false);
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), -215.0f);
    test::runFrames(3, kQuarter);
    EXPECT_EQ(y(v), 40.0f);
    EXPECT_FALSE(v->isAutoScrolling());

    // With true the scroll eases out: after a quarter of the time about 0.578 of the 340 points is
    // done, leaving y near -156.6.
    v->startAutoScroll({0, -300}, 1.0f, true);
    test::runFrames(1, kQuarter);
    EXPECT_NEAR(y(v), 40 - 340 * (1 - 0.75 * 0.75 * 0.75), 1e-3);
    Input::touchBegan(1, 50, 100);
    float held = y(v);
    test::runFrames(4, kQuarter);
    EXPECT_EQ(y(v), held);
    Input::touchEnded(1, 50, 100);
}

TEST_F(ScrollViewTest, JumpsAndTimedScrollsToTheEnds) {
    ui::ScrollView* v = view();
    v->jumpToBottom();
    EXPECT_EQ(y(v), 0.0f);
    v->jumpToTop();
    EXPECT_EQ(y(v), -300.0f);
    v->scrollToBottom(0.5f, false);
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), -150.0f);
    test::runFrames(1, kQuarter);
    EXPECT_EQ(y(v), 0.0f);
}

// Lets the container's bottom rise 50 points above the view's bottom, as a tower's basement does.
struct TunedView : ui::ScrollView {
    static TunedView* create() { return engine::create<TunedView>(); }
    // Both boundaries are heights in the view. The container's bottom may rise to 50; with
    // pastBoth its top may not sink below 600, which for a container 500 high means a y of at
    // least 100.
    void onSizeChanged() override {
        bottom_ = 50;
        if (pastBoth) top_ = 600;
    }
    bool pastBoth = false;
};

TEST_F(ScrollViewTest, ASubclassReTunesTheBoundariesAfterASizeChange) {
    auto* v = view(TunedView::create());
    v->setInertia(false);
    drag(100, 500);
    EXPECT_EQ(y(v), 50.0f);
    EXPECT_EQ(v->boundaryBottom(), 50.0f);
    EXPECT_EQ(v->boundaryTop(), 200.0f);
}

TEST_F(ScrollViewTest, PastBothVerticalBoundariesTheBottomWins) {
    auto* t = TunedView::create();
    // The flag is read only in onSizeChanged, so it has to be set before view() gives the sizes.
    t->pastBoth = true;
    auto* v = view(t);  // the container may rest from y 100 (top) to 50 (bottom): contradictory
    v->setBounce(true);
    v->setInertia(false);
    drag(100, 475);  // to y = 75: above the bottom boundary and below the top one
    EXPECT_EQ(y(v), 75.0f);
    // The top boundary would pull the container up to 100 and the bottom one down to 50; after the
    // full 0.3 s return only the latter is obeyed.
    test::runFrames(2, 0.15f);
    EXPECT_EQ(y(v), 50.0f);
}

TEST_F(ScrollViewTest, ADragBegunOnAButtonDoesNotMoveTheViewBehindIt) {
    ui::ScrollView* v = view();
    auto* b = ui::Button::create();
    // Anchored at its lower left corner and as large as the container, the button lies under the
    // whole drag and takes the touch.
    b->setContentSize(100, 500);
    b->setAnchor({0, 0});
    v->addChild(b);
    drag(100, 150);
    EXPECT_EQ(y(v), -300.0f);
}

class ListViewTest : public UiTest {
protected:
    ui::Panel* item(const char* name) {
        auto* p = ui::Panel::create();
        p->setName(name);
        p->setContentSize(100, 40);
        return p;
    }
    ui::ListView* list() {
        auto* l = ui::ListView::create();
        l->setContentSize(100, 200);
        l->setItemGap(10);
        // The index is read while the handler runs, so the log holds the selection as it stood at
        // each event.
        l->setEventHandler([this](ui::Widget* w, int e) {
            log.push_back((e == ui::ListView::SelectionStart ? "start " : "end ") +
                          std::to_string(static_cast<ui::ListView*>(w)->selectedIndex()));
        });
        scene->addChild(l);
        return l;
    }
    std::vector<std::string> log;
};

TEST_F(ListViewTest, ItemsLayOutFromTheTopWithGapsOnEveryChange) {
    ui::ListView* l = list();
    l->appendItem(item("a"));
    l->appendItem(item("c"));
    l->insertItem(item("b"), 1);
    std::vector<float> ys;
    for (ui::Widget* w : l->items()) ys.push_back(w->position().y);
    // Positions are bottom edges in a container 200 high: 200 - 40 = 160, then 40 + 10 less for
    // each further item. Inserting b moved c from 110 to 60.
    EXPECT_THAT(ys, ElementsAre(160, 110, 60));
    EXPECT_EQ(l->item(1)->name(), "b");
    EXPECT_EQ(l->item(3), nullptr);
    EXPECT_EQ(l->item(-1), nullptr);
    for (int i = 0; i < 3; ++i) l->appendItem(item("more"));
    EXPECT_EQ(l->innerSize().height, 6 * 40 + 5 * 10.0f);
    EXPECT_EQ(l->item(0)->position().y, 290 - 40.0f);
    l->removeItem(0);
    EXPECT_EQ(l->item(0)->name(), "b");
    EXPECT_EQ(l->itemCount(), 5);
    l->removeAllItems();
    EXPECT_EQ(l->itemCount(), 0);
    EXPECT_EQ(l->inner()->childCount(), 0u);
}

TEST_F(ListViewTest, ATouchTheListClaimsSendsSelectionEventsWithTheItemUnderThePoint) {
    ui::ListView* l = list();
    EXPECT_EQ(l->selectedIndex(), -1);
    l->appendItem(item("a"));
    l->appendItem(item("b"));
    Input::tap(50, 120);  // b spans 110..150
    Input::tap(50, 20);   // below every item
    EXPECT_THAT(log, ElementsAre("start 1", "end 1", "start -1", "end -1"));
}

TEST_F(ListViewTest, AWidgetInAnItemThatClaimsTheTouchSwallowsIt) {
    ui::ListView* l = list();
    ui::Panel* a = item("a");
    auto* b = ui::Button::create();
    b->setContentSize(40, 40);
    b->setPosition(20, 20);
    int clicks = 0;
    b->setClickHandler([&](ui::Widget*) { ++clicks; });
    a->addChild(b);
    l->appendItem(a);
    // The button is centred on (20, 20) in an item spanning 160..200, so this tap meets its
    // centre. It clicks, and the list sends no selection events.
    Input::tap(20, 180);
    EXPECT_EQ(clicks, 1);
    EXPECT_THAT(log, IsEmpty());
}

class PageViewTest : public UiTest {
protected:
    ui::PageView* pages(int n) {
        auto* p = ui::PageView::create();
        p->setContentSize(300, 200);
        for (int i = 0; i < n; ++i) p->addPage(ui::Panel::create());
        p->setEventHandler([this](ui::Widget* w, int) {
            log.push_back("turning " + std::to_string(static_cast<ui::PageView*>(w)->currentPage()));
        });
        scene->addChild(p);
        return p;
    }
    void swipe(float dx) {
        Input::touchBegan(1, 150, 100);
        Input::touchMoved(1, 150 + dx, 100);
        Input::touchEnded(1, 150 + dx, 100);
    }
    std::vector<std::string> log;
};

TEST_F(PageViewTest, PagesSitSideBySideAtTheViewsSize) {
    ui::PageView* p = pages(3);
    auto list = p->pages();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]->position(), (Vec2{600, 0}));
    EXPECT_EQ(list[2]->contentSize(), (Size{300, 200}));
    EXPECT_EQ(p->innerSize(), (Size{900, 200}));
}

TEST_F(PageViewTest, ADragOverAQuarterWidthTurnsThePageAtOnce) {
    ui::PageView* p = pages(3);
    // A quarter of 300 is 75: a drag of 50 falls short and the container is back at 0, while 80
    // turns the page.
    swipe(-50);
    EXPECT_EQ(p->currentPage(), 0);
    EXPECT_EQ(p->inner()->position().x, 0.0f);
    swipe(-80);
    EXPECT_EQ(p->currentPage(), 1);
    EXPECT_EQ(p->inner()->position().x, -300.0f);
    swipe(80);
    swipe(80);  // nothing before the first page
    EXPECT_EQ(p->currentPage(), 0);
    // setCurrentPage adds nothing to the log, and neither did the swipe before the first page; the
    // third entry comes from turnToPage.
    p->setCurrentPage(2);
    p->turnToPage(1);
    EXPECT_THAT(log, ElementsAre("turning 1", "turning 0", "turning 1"));
    p->removeAllPages();
    EXPECT_TRUE(p->pages().empty());
}

}  // namespace
