/*
 * Checks the elevator's upgrade box and the box that confirms an elevator effect. The upgrade box
 * is opened through the elevator controller and read back into a Shown value, which is taken again
 * after the level changes to see that the open box followed. The effect box is created straight
 * from GameView and shown several times over, so call-backs and buttons of an earlier showing must
 * give way to the new ones.
 */
#include "BoxTestHelpers.h"
#include <gtest/gtest.h>

#include "config/TowerCfg.h"
#include "engine/ui/Widgets.h"
#include "tests/player/ControllerFixture.h"
#include "tower/ElevatorController.h"
#include "tower/ElevatorInfo.h"
#include "tower/boxes/ElevatorBoxes.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;

class ElevatorBoxesTest : public ControllerFixture {
protected:
    void SetUp() override {
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        ControllerFixture::SetUp();
        controllers.create(Controllers::elevator);
    }
    void TearDown() override { ControllerFixture::TearDown(); }
    ElevatorInfo* car() const { return Models::building->getElevator(); }
    ElevatorUpgradeBox* openUpgrade() {
        Controllers::elevator->clickElevatorLevel();
        return dynamic_cast<ElevatorUpgradeBox*>(GameView::getInstance()->getBoxByType(GameView::BOX_ELEVATOR_UPGRADE));
    }
    // Everything the box shows, read back.
    struct Shown {
        bool now, faster, price, buttonOn;
        std::string priceText, nextSpeed;
        int nextBadges;
    };
    static Shown shown(engine::Node* box) {
        auto* button = dynamic_cast<engine::ui::Widget*>(find(box, "btn_levelUp"));
        auto* price = dynamic_cast<engine::ui::Text*>(find(box, "lb_num_diamong"));
        // The now and next panels both have an lb_num_speed, so the search has to start from the
        // panel.
        auto* speed = dynamic_cast<engine::ui::Text*>(find(find(box, "next"), "lb_num_speed"));
        // Read as a snapshot: a Shown taken before an upgrade doesn't change with the box. The
        // button counts as on when it is both touchable and bright, and the badges are counted as
        // children of the next panel's lb_level.
        return {find(box, "now")->isVisible(),
                find(box, "ico_faster")->isVisible(),
                price->isVisible(),
                button->isTouchEnabled() && button->isBright(),
                price->text(),
                speed->text(),
                static_cast<int>(find(find(box, "next"), "lb_level")->children().size())};
    }
};

TEST_F(ElevatorBoxesTest, UpgradeBoxShowsThisAndTheNextLevelWithThePrice) {
    ElevatorUpgradeBox* box = openUpgrade();
    ASSERT_NE(box, nullptr);
    ElevatorCfg* level = car()->getLevel();
    ASSERT_NE(level->next, nullptr);
    const Shown s = shown(box);
    EXPECT_TRUE(s.now && s.faster && s.price && s.buttonOn);
    EXPECT_EQ(s.priceText, std::to_string(level->cost));
    EXPECT_EQ(s.nextSpeed, std::to_string(level->next->speed));
    EXPECT_EQ(s.nextBadges, 1) << "a copy of the next level's badge";
    auto* nowSpeed = dynamic_cast<engine::ui::Text*>(find(find(box, "now"), "lb_num_speed"));
    EXPECT_EQ(nowSpeed->text(), std::to_string(level->speed));
}

// The loop stops one level below the top, where there is still something to buy. With levels A, B
// and C it goes from A to B and ends there, since C has no next.
TEST_F(ElevatorBoxesTest, ReachingTheTopWhileOpenSwitchesToTheTopView) {
    while (car()->getLevel()->next && car()->getLevel()->next->next) car()->upgrade();
    ElevatorUpgradeBox* box = openUpgrade();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shown(box).buttonOn);
    // Upgrades the model behind the open box's back; the box isn't opened again, so it has to
    // refresh by itself.
    car()->upgrade();
    ASSERT_EQ(car()->getLevel()->next, nullptr);
    const Shown s = shown(box);
    EXPECT_FALSE(s.now || s.faster || s.price || s.buttonOn);
    EXPECT_EQ(s.nextSpeed, std::to_string(car()->getLevel()->speed)) << "the next panel shows the current level";
    EXPECT_EQ(s.nextBadges, 1) << "the badge is replaced, not added";
}

TEST_F(ElevatorBoxesTest, EffectBoxShowsTheKindsButtonAndHandsTheFloorBack) {
    BoxViewBase* made =
        GameView::getInstance()->createBoxView(GameView::BOX_CONFIRM_ELEVATOR_EFFECT, GameView::BOX_ZORDER_NORMAL);
    auto* box = dynamic_cast<ConfirmElevatorEffectBoxView*>(made);
    ASSERT_NE(box, nullptr);
    FloorInfoBase* floor = Models::building->getFloor(1);
    // The same box is shown for both kinds, so the button of the first must be hidden when the
    // second comes.
    for (int type : {2, 4}) {
        SCOPED_TRACE(type);
        std::vector<std::string> calls;
        // A call-back given some other floor records a text with a question mark, which fails the
        // comparison below.
        box->showBox(
            floor, type, "Restock?", [&](FloorInfoBase* f) { calls.push_back(f == floor ? "ok" : "ok?"); },
            [&](FloorInfoBase* f) { calls.push_back(f == floor ? "cancel" : "cancel?"); });
        for (const auto& [kind, name] : ConfirmElevatorEffectBoxView::okButtons())
            EXPECT_EQ(find(box, name.c_str())->isVisible(), kind == type) << name;
        EXPECT_EQ(dynamic_cast<engine::ui::Text*>(find(box, "txt_confirm"))->text(), "Restock?");
        box->onOkClick(nullptr);
        box->onCancelClick(nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{"ok", "cancel"}));
    }
    // The loop's call-backs refer to a vector that is gone by now, so this showing has to replace
    // them with the empty ones.
    box->showBox(floor, 2, "", nullptr, nullptr);
    box->onOkClick(nullptr);  // nothing set: nothing happens
    box->onCancelClick(nullptr);

    // The controller's show, whose call-backs take no floor.
    int okCalls = 0;
    // The call-backs here take no arguments, so showOn has to adapt them to the box's form, which
    // passes the floor.
    ConfirmElevatorEffectBoxView::showOn(
        box, floor, 3, "Finish?", [&] { ++okCalls; }, [] {});
    EXPECT_TRUE(find(box, "btn_finish")->isVisible());
    box->onOkClick(nullptr);
    EXPECT_EQ(okCalls, 1);
}

}  // namespace
