/*
 * Checks the VIP room box, the choice box for a VIP guest and the warehouse box. Each test opens a
 * box through the box controller, changes the room, the warehouse or the player's resources, and
 * reads widgets, tags, colours and font sizes. Apart from one direct updateView() call, the open
 * box has to follow the model by itself. Six slot positions are expected in the VIP room, and
 * kinds() turns them into a short string so that a whole row is compared at once.
 */
#include "BoxTestHelpers.h"
#include <gtest/gtest.h>

#include <limits>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "config/TowerCfg.h"
#include "engine/Label.h"
#include "engine/ui/Widgets.h"
#include "framework/LightEffectView.h"
#include "tower/ResidentInfo.h"
#include "tests/player/ControllerFixture.h"
#include "tower/VIPRoomController.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseController.h"
#include "tower/WarehouseInfo.h"
#include "tower/boxes/VIPRoomWarehouseBoxes.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;
using boxtest::textOf;

class VIPRoomWarehouseBoxesTest : public ControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        ControllerFixture::SetUp();
        // The controllers for both rooms are created on top of the base fixture's set, before a
        // test opens a box.
        controllers.create(Controllers::vipRoom);
        controllers.create(Controllers::warehouse);
        figures.link();
    }
    void TearDown() override {
        figures.unlink();
        ControllerFixture::TearDown();
    }
    // Looked up at each call, not kept, so the tests see the building's current room.
    VIPRoomInfo* room() const { return Models::building->getVIPRoom(); }
    WarehouseInfo* warehouse() const { return Models::building->getWarehouse(); }
    template <typename T>
    T* open(int type) {
        Controllers::box->showBox(static_cast<GameView::enum_BoxType>(type));
        // Gives null both when no such box is open and when the open one has another class, so
        // callers assert on it.
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    // Each slot's kind as the box shows it: 'g' guest, 'e' empty, 'l' locked.
    static std::string kinds(VIPRoomBox* box) {
        std::string out;
        for (const std::string& name : VIPRoomBox::slotNames()) {
            engine::Node* slot = find(box, name.c_str());
            // A refresh must replace the item in a slot. If an old one is left behind, or none is
            // there, the string ends early with '?' and cannot equal the expected row.
            if (slot->children().size() != 1) return out + "?";
            engine::Node* item = slot->children()[0];
            const bool g = find(item, "case_normal")->isVisible(), e = find(item, "case_null")->isVisible(),
                       l = find(item, "case_lock")->isVisible();
            // The three flags add up as numbers, and a valid item shows one face: a visible guest
            // and a visible lock make 2, which gives '?'.
            out += g + e + l != 1 ? '?' : g ? 'g' : e ? 'e' : 'l';
        }
        return out;
    }
    // A button counts as on only when it both takes touch and is drawn bright; a missing or
    // non-widget node counts as off.
    static bool on(engine::Node* box, const char* name) {
        auto* w = dynamic_cast<engine::ui::Widget*>(find(box, name));
        return w && w->isTouchEnabled() && w->isBright();
    }
    boxtest::FigureLog figures;
};

TEST_F(VIPRoomWarehouseBoxesTest, VipRoomFollowsItsPurchaseSlotsAndGuests) {
    ASSERT_NE(room(), nullptr);
    ASSERT_FALSE(room()->getIsAvailable());
    auto* box = open<VIPRoomBox>(GameView::BOX_VIP_ROOM);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(find(box, "btn_activate")->isVisible());
    EXPECT_FALSE(find(box, "btn_expand")->isVisible());
    EXPECT_EQ(textOf(find(box, "btn_activate"), "lb_num_diamond"), std::to_string(room()->getFloorCfg()->cost_num));

    // The purchase is made in the model with the box open, which must swap the activate button for
    // the expand button.
    room()->setAvailable();
    EXPECT_FALSE(find(box, "btn_activate")->isVisible());
    EXPECT_TRUE(find(box, "btn_expand")->isVisible());
    const std::size_t slots = room()->getSlots().size();
    ASSERT_GT(slots, 0u);
    ASSERT_LT(slots, 6u);
    // Slots already owned come first and the rest up to six are locked: two owned slots read
    // "eellll".
    EXPECT_EQ(kinds(box), std::string(slots, 'e') + std::string(6 - slots, 'l'));
    EXPECT_TRUE(on(box, "btn_expand"));
    EXPECT_EQ(textOf(find(box, "btn_expand"), "lb_num_diamond"), std::to_string(room()->getExpandCostDiamondCount()));

    ResidentCfg* cfg = Configures::residents->begin()->second;
    auto* guest = new ResidentInfo(cfg);
    // The guest is handed to the room here and the test does not delete it.
    room()->storeVIP(0, guest);
    EXPECT_EQ(kinds(box)[0], 'g');
    ASSERT_FALSE(figures.drawn().empty());
    EXPECT_EQ(figures.drawn().back().resident, guest);
    EXPECT_EQ(figures.drawn().back().state, FigureState::Box);
    // Node names count from 1 and tags from 0: "point1" holds the item tagged 0 and "point3" the
    // one tagged 2.
    EXPECT_EQ(find(box, "point1")->children()[0]->tag(), 0);
    EXPECT_EQ(find(box, "point3")->children()[0]->tag(), 2);

    while (!room()->getIsMaxCapacity()) room()->expand();
    const std::size_t most = room()->getSlots().size();
    ASSERT_LE(most, 6u);
    // The guest keeps slot 0 through the expansion. If six slots are reached the row reads
    // "geeeee", as the locked part becomes an empty string.
    EXPECT_EQ(kinds(box), "g" + std::string(most - 1, 'e') + std::string(6 - most, 'l'));
    EXPECT_FALSE(on(box, "btn_expand")) << "no slot left to buy";
    EXPECT_FALSE(find(find(box, "btn_expand"), "lb_num_diamond")->isVisible());
}

TEST_F(VIPRoomWarehouseBoxesTest, VipChoiceHandsItselfToTheChosenCallback) {
    // Each callback notes its name, with a '?' added when it is handed null, so the expected list
    // also proves that a pointer was passed.
    std::vector<std::string> calls;
    std::string text = "Use the guest now?";
    BoxCallback use = [&](void* p) { calls.push_back(p ? "use" : "use?"); };
    BoxCallback keep = [&](void* p) { calls.push_back(p ? "keep" : "keep?"); };
    // The text and the callbacks go in by address; these locals outlive both clicks below.
    Controllers::box->showBox(GameView::BOX_VIP_TIPS, &text, &use, &keep);
    auto* box = dynamic_cast<VIPTipsBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_VIP_TIPS));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(textOf(box, "txt_confirm"), text);
    box->onUseClick(nullptr);
    // The first callback does not close the box, so the second click can still use the same
    // object.
    box->onSaveClick(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"use", "keep"}));
}

TEST_F(VIPRoomWarehouseBoxesTest, WarehouseShowsMaterialsInRedOnlyWhenShort) {
    WarehouseCfg* level = warehouse()->getLevel();
    ASSERT_NE(level, nullptr);
    // Without a next level the box hides its upgrade part, and there would be no materials to
    // compare.
    ASSERT_NE(level->next, nullptr);
    const int64_t asked = cfgAt(level->stuff, 1002);
    // One material is exactly enough and the other one short: if 50 are asked of the second, the
    // box shows 49 over 50.
    setResource(1001, cfgAt(level->stuff, 1001));
    setResource(1002, asked - 1);
    auto* box = open<WarehouseBox>(GameView::BOX_WAREHOUSE);
    ASSERT_NE(box, nullptr);
    auto colour = [&](const char* name) { return dynamic_cast<engine::ui::Text*>(find(box, name))->textColour(); };
    // The level label serves as the reference for the normal colour, since it says nothing about a
    // shortage.
    const engine::Colour normal = dynamic_cast<engine::ui::Text*>(find(box, "lb_num_wareLevel"))->textColour();
    EXPECT_EQ(textOf(box, "lb_num_wareLevel"), std::to_string(level->id));
    EXPECT_EQ(textOf(box, "lb_num_wareMax"), std::to_string(level->storage));
    const std::string unit = cfgAt(Configures::infos, static_cast<InfoKey>(21204));
    EXPECT_EQ(textOf(box, "lb_num_wareSpeed"), std::to_string(static_cast<int>(level->income)) + "/" + unit);
    EXPECT_EQ(textOf(box, "lb_num_dinominator2"), std::to_string(asked));
    EXPECT_EQ(textOf(box, "lb_num_numerator2"), std::to_string(asked - 1));
    auto same = [](engine::Colour a, engine::Colour b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    EXPECT_TRUE(same(colour("lb_num_numerator1"), normal)) << "exactly enough is not short";
    EXPECT_TRUE(same(colour("lb_num_numerator2"), WarehouseBox::kShortColour));
    // The button stays usable although a material is short; the shortage shows in the colour
    // alone.
    EXPECT_TRUE(on(box, "btn_levelUp"));
    EXPECT_TRUE(find(box, "container_nextLeve")->isVisible());
    EXPECT_EQ(textOf(box, "lb_num_nextMax"), std::to_string(level->next->storage));
}

// A material count as large as a count may be is shown whole, its font shrunk to its label; a
// small count keeps the layout's font, also once a long one has shrunk it.
TEST_F(VIPRoomWarehouseBoxesTest, WarehouseShowsAHugeMaterialCountWholeWithinItsLabel) {
    const long most = std::numeric_limits<long>::max();
    setResource(1001, most);
    setResource(1002, 3);
    auto* box = open<WarehouseBox>(GameView::BOX_WAREHOUSE);
    ASSERT_NE(box, nullptr);
    auto* huge = dynamic_cast<engine::ui::Text*>(find(box, "lb_num_numerator1"));
    auto* small = dynamic_cast<engine::ui::Text*>(find(box, "lb_num_numerator2"));
    ASSERT_NE(huge, nullptr);
    ASSERT_NE(small, nullptr);
    // The small count needs no shrinking, so its label gives the layout's font size, which the
    // large one is measured against.
    const float layoutSize = small->fontSize();
    EXPECT_EQ(huge->text(), std::to_string(most));
    // The text is measured at the font size the box chose, and that width must fit inside the
    // label.
    EXPECT_LE(engine::text::ttfSize(huge->text(), huge->fontSize()).width, huge->contentSize().width);
    EXPECT_LT(huge->fontSize(), layoutSize);
    EXPECT_EQ(small->text(), "3");
    // Shows that "3" fits at the layout's size, so there is no reason to shrink it.
    EXPECT_LE(engine::text::ttfSize(small->text(), layoutSize).width, small->contentSize().width);
    setResource(1001, 3);
    box->updateView();
    EXPECT_EQ(huge->text(), "3");
    // The size has to return to the layout's value; shrinking from the last used size would leave
    // the short text small.
    EXPECT_FLOAT_EQ(huge->fontSize(), layoutSize);
}

TEST_F(VIPRoomWarehouseBoxesTest, WarehouseUpgradeRefreshesOnceAndTheTopCannotBeUpgraded) {
    auto* box = open<WarehouseBox>(GameView::BOX_WAREHOUSE);
    ASSERT_NE(box, nullptr);
    box->showBox();  // shown again: still one reaction per upgrade
    auto lights = [&] {
        int n = 0;
        for (engine::Node* c : box->children()) n += dynamic_cast<LightEffectView*>(c) != nullptr;
        return n;
    };
    warehouse()->upgradeLevel();
    // One effect for one upgrade: a second subscription from the repeated showBox() would have
    // added another.
    EXPECT_EQ(lights(), 1);
    EXPECT_EQ(textOf(box, "lb_num_wareLevel"), std::to_string(warehouse()->getLevel()->id));
    while (warehouse()->getLevel()->next) warehouse()->upgradeLevel();
    // The loop above stops where next is null, so from here the box shows the top level.
    EXPECT_FALSE(on(box, "btn_levelUp"));
    EXPECT_TRUE(find(box, "textOfBiggestLevel")->isVisible());
    EXPECT_FALSE(find(box, "container_nextLeve")->isVisible());
}

}  // namespace
