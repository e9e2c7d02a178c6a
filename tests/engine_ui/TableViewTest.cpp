/*
 * Checks a table that holds cells only for the rows meeting its view and reuses them as it
 * scrolls. Rows serves as both data source and delegate: the table asks it for cells, and it
 * records the requests, touched cells and scroll notices. Tests move the table by touch or by
 * setting its offset, then compare the offset, the shown indices and those records. Requests made
 * by the first layout are cleared where only later ones matter.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Input.h"
#include "engine/TableView.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Cells of 100 x 50; records which cells it was asked for and whether they were reused.
struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 10;
    std::vector<std::string> asked;
    std::vector<int> touched;
    int scrolled = 0;
    int numberOfCellsInTableView(TableView*) override { return count; }
    Size tableCellSizeForIndex(TableView*, int) override { return {100, 50}; }
    TableCell* tableCellAtIndex(TableView* t, int index) override {
        // The reuse queue is asked first, and a cell is made only when it returns null. The
        // request is recorded before c is replaced, or every entry would read "reused".
        TableCell* c = t->reusableCell();
        asked.push_back(std::to_string(index) + (c ? " reused" : " new"));
        if (!c) c = TableCell::create();
        return c;
    }
    void tableCellTouched(TableView*, TableCell* cell) override { touched.push_back(cell->index()); }
    void scrollViewDidScroll(TableView*) override { ++scrolled; }
};

// Records where touches began, then hands them to the table, as the game's own table does.
struct RecordingTable : TableView {
    static RecordingTable* create(TableViewDataSource* s, Size size) {
        auto* t = engine::create<RecordingTable>();
        t->initWith(size, nullptr);
        t->setDataSource(s);
        return t;
    }
    // Passes on the base's answer unchanged, so recording has no effect on whether the touch is
    // taken.
    bool onTouchBegan(const Touch& t) override {
        began.push_back(t.location);
        return TableView::onTouchBegan(t);
    }
    std::vector<Vec2> began;
};

class TableViewTest : public UiTest {
protected:
    TableView* table(TableView::FillOrder order = TableView::FillOrder::TopDown) {
        auto* t = TableView::create(&rows, {100, 120});
        t->setDelegate(&rows);
        t->setFillOrder(order);
        scene->addChild(t);
        return t;
    }
    std::vector<int> shown(TableView* t) {
        std::vector<int> out;
        for (TableCell* c : t->shownCells()) out.push_back(c->index());
        return out;
    }
    Rows rows;
};

TEST_F(TableViewTest, TheFirstLayoutShowsTheStartWithCellZeroOnTopAndOnlyCellsMeetingTheView) {
    TableView* t = table();
    // 120 - 500 = -380 lines up the top edges, and the view covers 380..500 of the container. Cell
    // 2, at 350..400, is partly in; row 3 ends at 350 and gets no cell.
    EXPECT_EQ(t->contentOffset(), (Vec2{0, -380}));
    EXPECT_THAT(shown(t), ElementsAre(0, 1, 2));
    EXPECT_EQ(t->cellAt(0)->position(), (Vec2{0, 450}));
    EXPECT_EQ(t->cellAt(2)->position(), (Vec2{0, 350}));
    EXPECT_EQ(t->cellAt(3), nullptr);
    EXPECT_EQ(t->container()->contentSize(), (Size{100, 500}));
}

TEST_F(TableViewTest, ScrollingQueuesLeavingCellsAndAsksForEnteringOnesReusingThem) {
    TableView* t = table();
    rows.asked.clear();
    int before = rows.scrolled;
    Input::touchBegan(1, 50, 60);
    Input::touchMoved(1, 50, 120);  // 60 up: the view now covers 320..440 of the container
    EXPECT_THAT(shown(t), ElementsAre(1, 2, 3));
    // Cell 0, at 450..500, left the view and was queued before index 3 was asked for, so that
    // request finds it waiting.
    EXPECT_THAT(rows.asked, ElementsAre("3 reused"));
    EXPECT_EQ(rows.scrolled, before + 1);
    Input::touchEnded(1, 50, 120);
    EXPECT_THAT(rows.touched, IsEmpty());
}

TEST_F(TableViewTest, ReloadQueuesEveryShownCellThenAsksForEachVisibleIndexKeepingTheOffsetClamped) {
    TableView* t = table();
    t->setContentOffset({0, -320});
    rows.asked.clear();
    t->reload();
    EXPECT_THAT(rows.asked, ElementsAre("1 reused", "2 reused", "3 reused"));
    rows.count = 3;
    rows.asked.clear();
    t->reload();
    // Three rows make a container 150 high, so the lowest offset is 120 - 150 = -30 and the old
    // -320 is pulled up to it. The view then covers 30..150, which meets all three rows.
    EXPECT_EQ(t->contentOffset(), (Vec2{0, -30}));
    EXPECT_THAT(shown(t), ElementsAre(0, 1, 2));
    EXPECT_THAT(rows.asked, ElementsAre("0 reused", "1 reused", "2 reused"));
    EXPECT_EQ(t->reusableCell(), nullptr);
}

TEST_F(TableViewTest, ATouchEndingNearItsStartTouchesTheCellItBeganOn) {
    table();
    Input::tap(50, 100);  // container y 480: cell 0
    Input::touchBegan(1, 50, 10);
    Input::touchMoved(1, 50, 14);
    Input::touchEnded(1, 56, 18);  // 10 points away: still a touch
    // Begins on cell 1 but ends 11 points away, which is too far, so touched gains no entry.
    Input::touchBegan(1, 50, 50);
    Input::touchEnded(1, 50, 61);
    EXPECT_THAT(rows.touched, ElementsAre(0, 2));
}

TEST_F(TableViewTest, MovesStayInRangeWithoutBounceAndComeBackWithIt) {
    TableView* t = table();
    t->setBounceable(false);
    Input::touchBegan(1, 50, 60);
    Input::touchMoved(1, 50, 10);  // down past the start
    EXPECT_EQ(t->contentOffset(), (Vec2{0, -380}));
    Input::touchEnded(1, 50, 10);
    t->setBounceable(true);
    Input::touchBegan(1, 50, 60);
    Input::touchMoved(1, 50, 10);
    EXPECT_EQ(t->contentOffset(), (Vec2{0, -430}));
    Input::touchEnded(1, 50, 10);
    // No frame runs between the release and this check: the return from -430 happens at once.
    EXPECT_EQ(t->contentOffset(), (Vec2{0, -380}));
}

TEST_F(TableViewTest, TheTableSwallowsTouchesInsideItsVisibleViewOnly) {
    TableView* t = table();
    int behind = 0;
    auto* l = TouchListener::create();
    // Counts the touch and claims it. The tap at y 130 is above the table's 120 points and the
    // last one comes after hiding, so these two get here.
    l->onBegan = [&](const Touch&) { return ++behind, true; };
    EventDispatcher::instance().add(l, scene);
    Input::tap(50, 60);
    Input::tap(50, 130);
    t->setVisible(false);
    Input::tap(50, 60);
    EXPECT_EQ(behind, 2);
}

TEST_F(TableViewTest, BottomUpAndHorizontalLayouts) {
    TableView* up = table(TableView::FillOrder::BottomUp);
    EXPECT_EQ(up->contentOffset(), (Vec2{0, 0}));
    EXPECT_EQ(up->cellAt(0)->position(), (Vec2{0, 0}));
    EXPECT_THAT(shown(up), ElementsAre(0, 1, 2));
    up->removeFromParent();
    TableView* across = table();
    across->setDirection(TableView::Direction::Horizontal);
    // Cell 1 starts at x 100, exactly the view's right edge, and sharing an edge is not enough to
    // be shown.
    EXPECT_THAT(shown(across), ElementsAre(0));
    EXPECT_EQ(across->container()->contentSize(), (Size{1000, 120}));
    across->setContentOffset({-150, 0});
    EXPECT_THAT(shown(across), ElementsAre(1, 2));
    EXPECT_EQ(across->cellAt(2)->position(), (Vec2{200, 0}));
}

TEST_F(TableViewTest, ASubclassSeesEveryTouchBeforeTheBaseHandlesIt) {
    auto* t = RecordingTable::create(&rows, {100, 120});
    t->setDelegate(&rows);
    t->setFillOrder(TableView::FillOrder::TopDown);
    scene->addChild(t);
    Input::tap(50, 100);
    // This point is outside the table, yet onTouchBegan is still called; the base touches no cell
    // for it.
    Input::tap(500, 500);
    EXPECT_THAT(t->began, ElementsAre(Vec2{50, 100}, Vec2{500, 500}));
    EXPECT_THAT(rows.touched, ElementsAre(0));
}

}  // namespace

namespace {

// Cells made anchored at their top-left, as some game lists make them, with their size set.
struct TopAnchoredRows : Rows {
    TableCell* tableCellAtIndex(TableView* t, int index) override {
        TableCell* c = Rows::tableCellAtIndex(t, index);
        c->setAnchor({0, 1});
        c->setContentSize({100, 50});
        return c;
    }
};

class TopAnchoredTableTest : public UiTest {
protected:
    TopAnchoredRows rows;
};

TEST_F(TopAnchoredTableTest, ACellIsDrawnInTheSlotThatTouchesPickWhateverItsAnchor) {
    auto* t = TableView::create(&rows, {100, 120});
    t->setDelegate(&rows);
    scene->addChild(t);
    // The two rows wholly in view.
    for (int i : {0, 1}) {
        // Row 2 has only 20 of its 50 points in the 120-high view, so its centre could not be
        // tapped.
        TableCell* c = t->cellAt(i);
        ASSERT_NE(c, nullptr);
        // The centre of the cell as drawn is where a tap picks that same cell.
        const Vec2 centre = c->toWorld({50, 25});
        Input::tap(centre.x, centre.y);
        // Guards back(), which is undefined on an empty vector. For row 1 a missed tap would leave
        // row 0's entry last, and the comparison would fail.
        ASSERT_FALSE(rows.touched.empty());
        EXPECT_EQ(rows.touched.back(), i) << "tap at " << centre.x << " " << centre.y;
    }
}

}  // namespace
