/*
 * Opens a box for a floor, takes that floor away through the building, then uses the box once and
 * expects it to be gone. One table-driven test covers the shop upgrade, house and shop boxes; an
 * entry names the box type, the kind of floor it needs and the use to make of it. Uses are button
 * presses, item clicks or a timer tick, sent straight to the box's handlers.
 */
#include "BoxTestHelpers.h"
#include "tests/tower_controllers/TowerControllerFixture.h"

#include <functional>

#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/TimerManager.h"
#include "player/PlayerStatus.h"
#include "tower/HouseInfo.h"
#include "tower/boxes/HouseBoxView.h"
#include "tower/boxes/ShopBoxView.h"
#include "tower/boxes/ShopUpgradeBoxes.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;

// A floor's box remembers its floor by uid. Once the floor has gone while the box was open (the
// floor redecorated, another put in its place), the box's next use closes the box: nothing of
// the floor that went is read and no offer is made for it.
class BoxSubjectTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        // The static's initialiser runs once per process, so the boxes are registered a single
        // time although SetUp runs before each test.
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        TowerControllerFixture::SetUp();
        figures.link();
    }
    void TearDown() override {
        figures.unlink();
        TowerControllerFixture::TearDown();
    }
    HouseInfo* makeHouse() { return Models::building->getHouse(decorateTopRough(0)); }
    static void tick(int seconds) {
        // Sends one call per second instead of one long step, so per-second handlers run as often
        // as they would in play.
        for (int i = 0; i < seconds; ++i) TimerManager::getInstance()->onTimer(1.0f);
    }
    boxtest::FigureLog figures;
};

TEST_F(BoxSubjectTest, ABoxWhoseFloorWentClosesAtItsNextUse) {
    struct Case {
        const char* name;
        GameView::enum_BoxType type;
        bool house;
        std::function<void(BoxViewBase*)> use;
    };
    auto press = [](const char* button) {
        // The assertion inside leaves just this lambda when the button is missing; the case still
        // goes on to its checks.
        return [button](BoxViewBase* box) {
            auto* widget = dynamic_cast<engine::ui::Widget*>(find(box, button));
            ASSERT_NE(widget, nullptr) << button;
            if (auto* upgrade = dynamic_cast<ShopUpgradeBoxView*>(box)) upgrade->onButtonClick(widget);
            else if (auto* house = dynamic_cast<HouseBoxView*>(box)) house->onBtnClick(widget);
        };
    };
    const Case cases[] =
        {
            {"the shop upgrade's upgrade button", GameView::BOX_SHOP_UPGRADE, false, press("btn_upgrade")},
            {"the shop upgrade's redecoration button", GameView::BOX_SHOP_UPGRADE, false, press("btn_decorate")},
            {"the shop upgrade's first exhibition", GameView::BOX_SHOP_UPGRADE, false,
             [](BoxViewBase* box) { dynamic_cast<ShopUpgradeBoxView*>(box)->onItemClick(0); }},
            {"the house's redecoration button", GameView::BOX_HOUSE, true, press("btn_redecorate")},
            {"the house's move button", GameView::BOX_HOUSE, true, press("btn_movefloor")},
            {"the house's first bed", GameView::BOX_HOUSE, true,
             [](BoxViewBase* box) {
        auto* house = dynamic_cast<HouseBoxView*>(box);
        ASSERT_FALSE(house->getList()->items().empty());
        house->onItemClick(house->getList()->items().front());
             }},
            {"the shop box's second tick", GameView::BOX_SHOP, false, [](BoxViewBase*) { tick(1); }},
    };
    // Diamonds in hand, so that a missing offer below isn't put down to an empty purse.
    setResource(ResourceId_Diamond, 100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloorInfoBase* floor = c.house ? static_cast<FloorInfoBase*>(makeHouse()) : makeShop();
        ASSERT_NE(floor, nullptr);
        // Read while the floor is still there; showBox is given the uid's address, not the floor.
        int uid = floor->getUid();
        BoxViewBase* box = Controllers::box->showBox(c.type, &uid);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(boxOf(c.type), box);
        // What went is gone for good: its memory is freed with it.
        Models::building->redecorateFloor(floor, nullptr);
        // From here floor points to freed memory, so the checks go by box type and leave it alone.
        c.use(box);
        EXPECT_EQ(boxOf(c.type), nullptr);
        // An empty list rules out a follow-up box, such as a confirmation, as well as the box
        // itself.
        EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 0u) << "nothing offered for the floor that went";
        // Clears what a failed case left open, so that it can't spoil the next one.
        Controllers::box->closeAllBox();
    }
}

}  // namespace
