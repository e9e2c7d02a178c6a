/*
 * Goes through the decoration boxes as a player would: click a rough floor, press a type button,
 * then filter, read or touch the list of designs that opens. openDesigns does the first two steps
 * and returns the list box, while designs gives the tower's own records to compare with.
 * Speciality designs come from a fake mall installed in SetUp, whose offer function runs at each
 * query, so a test can change the offers while a box is open. Tests that choose a design first set
 * the resource to its exact price, then look for the confirmation box.
 */
#include "BoxTestHelpers.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Director.h"
#include "engine/ui/Widgets.h"
#include "framework/Utils.h"
#include "tests/player/ControllerFixture.h"
#include "tower/MallDesigns.h"
#include "tower/DecoratingController.h"
#include "tower/boxes/DecoratingBoxes.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;
using boxtest::textOf;

// A touch down and up at the widget's centre, straight to the widget.
bool tap(engine::ui::Widget* w) {
    const engine::Rect r = ViewHelper::getNodeWorldRect(w);
    engine::Touch t;
    // The three points are the same, so the touch has no movement in it. A widget at x 10 and 40
    // wide is touched at x 30.
    t.location = t.start = t.previous = {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    // A widget that refuses the touch gets no touch end, and the caller sees false.
    if (!w->onTouchBegan(t)) return false;
    w->onTouchEnded(t);
    return true;
}

// The mall's speciality designs of a test; none until it sets them.
class OfferedDesigns final : public MallDesigns {
public:
    // Called anew at each query. It hands out plain pointers, so the test has to keep the designs
    // alive while a list may use them.
    std::function<std::vector<BuildableFloorInfo*>()> offer;
    // Does nothing, so the offers change just when the test changes them.
    void refreshLists() override {}
    std::vector<BuildableFloorInfo*> specialtyDesigns() const override {
        return offer ? offer() : std::vector<BuildableFloorInfo*>{};
    }
};

// The real decoration boxes over the decorating controller, the new-game tower and its designs.
class DecoratingBoxesTest : public ControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        ControllerFixture::SetUp();
        controllers.make(Controllers::decorating);
        auto fake = std::make_unique<OfferedDesigns>();
        // Taken before the move, which leaves fake empty; the pointer is good while mallScope
        // holds the object.
        offered = fake.get();
        mallScope.emplace(std::move(fake));
    }
    void TearDown() override {
        // The offer may refer to locals of the test body, which are gone by now, so the fake mall
        // comes out before the base fixture is torn down.
        mallScope.reset();
        ControllerFixture::TearDown();
    }
    // The first rough floor in the building's order, or null when there is none left.
    RoughInfo* rough() const {
        for (FloorInfoBase* f : Models::building->getFloorList())
            if (auto* r = dynamic_cast<RoughInfo*>(f)) return r;
        return nullptr;
    }
    // Clicking the rough floor brings up the type box, and the type button has to close that box
    // and open the list. Callers check the result for null, as either step can fail.
    DecoratingBoxView* openDesigns(const char* typeButton) {
        Controllers::decorating->clickRough(rough());
        auto* typeBox =
            dynamic_cast<DecoratingTypeBoxView*>(GameView::getInstance()->getBoxByType(GameView::BOX_DECORATING_TYPE));
        // EXPECT and a plain return, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_NE(typeBox, nullptr);
        if (!typeBox) return nullptr;
        typeBox->onBtnClick(dynamic_cast<engine::ui::Widget*>(find(typeBox, typeButton)));
        EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_DECORATING_TYPE), nullptr);
        return dynamic_cast<DecoratingBoxView*>(GameView::getInstance()->getBoxByType(GameView::BOX_DECORATING));
    }
    // Keeps the tower's order, so results can be compared with a list as they are. Industry 0
    // means no filter, and at() throws if the tower has no list for the type.
    static std::vector<BuildableFloorInfo*> designs(DecorateFloorType type, int industry = 0) {
        std::vector<BuildableFloorInfo*> out;
        for (BuildableFloorInfo* d : Models::building->getBuildableFloors().at(type))
            if (industry == 0 || d->cfg->industry == industry) out.push_back(d);
        return out;
    }
    OfferedDesigns* offered = nullptr;
    std::optional<MallDesignsPort::Scoped> mallScope;
};

TEST_F(DecoratingBoxesTest, EachTypeButtonOpensItsListInTheTowersOrder) {
    struct Case {
        const char* button;
        DecorateFloorType type;
        const char* container;
    };
    for (const Case& c : {Case{"btn_type_house", DecorateFloorType_House, "chooseHouse"},
                          Case{"btn_type_normal", DecorateFloorType_Shop, "chooseStore"}}) {
        SCOPED_TRACE(c.button);
        DecoratingBoxView* box = openDesigns(c.button);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(find(box, c.container)->isVisible());
        ASSERT_NE(box->getListView(), nullptr);
        // Compares pointers: the list must hold the tower's own records in the same order, not
        // equal copies.
        EXPECT_EQ(box->getListView()->getList(), designs(c.type));
        // Without this, two empty lists would pass the comparison above.
        EXPECT_FALSE(box->getListView()->getList().empty());
        EXPECT_EQ(box->getListView()->getTableView()->name(), "TabView");
        // Closed here so that the next type button starts with no design list open.
        box->onCloseClick(nullptr);
        EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_DECORATING), nullptr);
    }
}

TEST_F(DecoratingBoxesTest, TabsFilterByIndustryAndTheSelectedTabStaysOn) {
    DecoratingBoxView* box = openDesigns("btn_type_normal");
    ASSERT_NE(box, nullptr);
    auto* all = dynamic_cast<engine::ui::CheckBox*>(find(box, "check_all"));
    // Searched from chooseStore down, so that a check_foods elsewhere in the box can't be picked
    // up.
    auto* foods = dynamic_cast<engine::ui::CheckBox*>(find(find(box, "chooseStore"), "check_foods"));
    ASSERT_TRUE(all && foods);
    EXPECT_EQ(box->getSelectedTab(), all);
    EXPECT_TRUE(all->isSelected());

    // A tap selects the tab; foods keep industry 1.
    DecoratingBoxListView* before = box->getListView();
    ASSERT_TRUE(tap(foods));
    EXPECT_TRUE(foods->isSelected());
    // A change of tab makes a new list view. The old pointer is compared by address and not
    // followed.
    EXPECT_NE(box->getListView(), before);
    EXPECT_EQ(box->getListView()->getList(), designs(DecorateFloorType_Shop, 1));
    EXPECT_FALSE(all->isSelected());

    // Tapping the selected tab again keeps it on and the list as it is.
    DecoratingBoxListView* list = box->getListView();
    ASSERT_TRUE(tap(foods));
    EXPECT_TRUE(foods->isSelected());
    EXPECT_EQ(box->getListView(), list);
    ASSERT_TRUE(tap(all));
    EXPECT_TRUE(all->isSelected());
    EXPECT_FALSE(foods->isSelected());
    EXPECT_EQ(box->getListView()->getList(), designs(DecorateFloorType_Shop));
}

TEST_F(DecoratingBoxesTest, CellsCarryTheGapAndShowPriceLockAndFigures) {
    DecoratingBoxView* box = openDesigns("btn_type_normal");
    ASSERT_NE(box, nullptr);
    DecoratingBoxListView* list = box->getListView();
    ASSERT_GE(list->getList().size(), 2u);
    engine::TableView* table = list->getTableView();
    const float height = find(box, "itemOfStore")->contentSize().height;
    EXPECT_FLOAT_EQ(list->tableCellSizeForIndex(table, 0).height, height);
    // The first cell is as high as the item; the second adds a gap of 0.92% of the window's width,
    // which is 9.2 for a window 1000 wide.
    EXPECT_FLOAT_EQ(list->tableCellSizeForIndex(table, 1).height,
                    height + engine::Director::instance().windowSize().width * 0.0092f);

    BuildableFloorInfo* design = list->getList()[0];
    // The test writes to the tower's own design and its configuration, so both are kept here and
    // put back at the end. The checks in between are EXPECTs, which don't return early and so
    // can't skip the restoring. The copy also supplies the expected texts.
    FloorCfg saved = *design->cfg;
    const bool unlocked = design->unlocked;
    // A clone is filled directly through updateTableItem, which leaves the item in the box and the
    // table's cells as they are.
    auto* item = dynamic_cast<engine::ui::Widget*>(find(box, "itemOfStore"))->clone();
    struct Case {
        int costType;
        bool unlocked;
    };
    // The two cases flip the currency and the lock together: gold and unlocked, then diamonds and
    // locked. The same clone serves both, so what the first case showed must be hidden again by
    // the second.
    for (const Case& c : {Case{ResourceId_Gold, true}, Case{ResourceId_Diamond, false}}) {
        SCOPED_TRACE(c.costType);
        design->cfg->cost_type = c.costType;
        design->cfg->cost_num = 1234567;
        design->unlocked = c.unlocked;
        list->updateTableItem(item, 0);
        const bool gold = c.costType == ResourceId_Gold;
        EXPECT_EQ(find(item, "ico_coin_pay")->isVisible(), gold);
        EXPECT_EQ(find(item, "ico_diamond_pay")->isVisible(), !gold);
        if (gold) {
            // Gold prices are shortened by currencySplit, while a diamond price is written out in
            // full.
            EXPECT_EQ(textOf(item, "lb_num_coins_pay"), Utils::currencySplit(1234567, "kmb"));
        } else {
            EXPECT_EQ(textOf(item, "lb_num_diamond_pay"), "1234567");
        }
        EXPECT_EQ(find(item, "bg_lock")->isVisible(), !c.unlocked);
        if (!c.unlocked) {
            EXPECT_EQ(textOf(item, "lb_num_floor"), std::to_string(saved.unlock));
        }
        EXPECT_EQ(textOf(item, "lb_name"), saved.name);
        EXPECT_EQ(textOf(item, "lb_num_goods"), std::to_string(saved.goods.at(1)));
        EXPECT_EQ(textOf(item, "lb_num_times"), Utils::timeSplit(static_cast<long>(saved.time.at(1)), "hms"));
        EXPECT_EQ(textOf(item, "lb_num_coins"), std::to_string(saved.gold.at(1)));
    }
    *design->cfg = saved;
    design->unlocked = unlocked;
}

TEST_F(DecoratingBoxesTest, SpecialityListComesFromTheMallAndMayBeEmpty) {
    DecoratingBoxView* empty = openDesigns("btn_type_sign");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(find(empty, "chooseShopSigns")->isVisible());
    // With no offer set the fake mall returns an empty list, and the box still opens, with zero
    // cells.
    EXPECT_EQ(empty->getListView()->numberOfCellsInTableView(empty->getListView()->getTableView()), 0);
    empty->onCloseClick(nullptr);

    std::vector<BuildableFloorInfo*> shops = designs(DecorateFloorType_Shop);
    // Shop designs stand in for speciality ones; captured by value, they come back in the same
    // order at each query.
    offered->offer = [shops] { return shops; };
    DecoratingBoxView* box = openDesigns("btn_type_sign");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getListView()->getList(), shops);
    // The type follows the button pressed, not the designs, which are shop designs here.
    EXPECT_EQ(box->getListView()->getFloorType(), DecorateFloorType_Specialty);
}

TEST_F(DecoratingBoxesTest, ATouchedCellAsksTheControllerToDecorateThatDesign) {
    DecoratingBoxView* box = openDesigns("btn_type_house");
    ASSERT_NE(box, nullptr);
    DecoratingBoxListView* list = box->getListView();
    engine::TableView* table = list->getTableView();
    ASSERT_NE(table->cellAt(0), nullptr);
    BuildableFloorInfo* first = list->getList()[0];
    ASSERT_TRUE(first->unlocked);
    // Exactly the price: the least that should be enough to get the confirmation.
    setResource(first->cfg->cost_type, first->cfg->cost_num);
    list->tableCellTouched(table, table->cellAt(0));
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(10003));
}

}  // namespace

namespace {

// The mall rebuilds its offers (and deletes the old design records) while the speciality list
// is open: the list's rows and taps reach the mall's current records of the same designs.
TEST_F(DecoratingBoxesTest, TheSpecialityListFollowsTheMallsRebuiltRecords) {
    FloorCfg* cfg = designs(DecorateFloorType_House).front()->cfg;
    std::vector<std::unique_ptr<BuildableFloorInfo>> mall;
    mall.push_back(std::make_unique<BuildableFloorInfo>(cfg, true));
    // Captures the vector by reference, so a query made after the record is replaced returns the
    // new one.
    offered->offer = [&mall] {
        std::vector<BuildableFloorInfo*> out;
        for (auto& d : mall) out.push_back(d.get());
        return out;
    };
    DecoratingBoxView* box = openDesigns("btn_type_sign");
    ASSERT_NE(box, nullptr);
    DecoratingBoxListView* list = box->getListView();
    engine::TableView* table = list->getTableView();
    ASSERT_NE(table->cellAt(0), nullptr);
    // The new record is made before the assignment deletes the old one, so the two addresses
    // differ and the next check can't pass by chance. A pointer the list had kept from before
    // would now dangle.
    mall.front() = std::make_unique<BuildableFloorInfo>(cfg, true);
    EXPECT_EQ(list->getList(), std::vector<BuildableFloorInfo*>{mall.front().get()});
    // Has the rows made again, so that the cell touched below stands for the current record.
    table->reload();
    setResource(cfg->cost_type, cfg->cost_num);
    list->tableCellTouched(table, table->cellAt(0));
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(10003));
}

TEST_F(DecoratingBoxesTest, AMallSpecialityDesignIsDecoratedLikeTheTowersOwn) {
    // A design of the mall's: in none of the tower's lists.
    FloorCfg* cfg = designs(DecorateFloorType_Shop).front()->cfg;
    // Shares its configuration with a tower design, but the record itself is separate, so a search
    // for its address in the tower's lists would find nothing.
    BuildableFloorInfo mallDesign(cfg, true);
    offered->offer = [&] { return std::vector<BuildableFloorInfo*>{&mallDesign}; };
    DecoratingBoxView* box = openDesigns("btn_type_sign");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getListView()->getList().size(), 1u);
    // Kept as a number because decorating puts another floor object in the rough floor's place.
    const int number = rough()->getNumber();
    setResource(cfg->cost_type, cfg->cost_num);
    // Calls the box's handler directly, without a table cell.
    box->onListItemClick(box->getListView()->getList()[0]);
    ASSERT_NE(confirm(), nullptr);
    confirm()->onOkClick(nullptr);
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloor(number));
    ASSERT_NE(decorating, nullptr) << "the speciality design was refused";
    EXPECT_EQ(decorating->getTargetFloorCfg(), cfg);
    // The exact price was put in, so a single payment leaves 0; a second charge or none would show
    // here.
    EXPECT_EQ(user().getResourceCount(cfg->cost_type), 0);
}

}  // namespace
