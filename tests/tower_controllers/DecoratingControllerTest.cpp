#include "TowerControllerFixture.h"

#include "player/SaveController.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

class DecoratingControllerTest : public TowerControllerFixture {
protected:
    // Searches the building each time, so after a floor has been replaced it gives the current
    // rough floor and not an old pointer.
    RoughInfo* rough() const { return firstFloor<RoughInfo>(); }
    // Rough floor tapped, type chosen, the design box open on that type.
    BoxViewBase* openDesignBox(int type) {
        Controllers::decorating->clickRough(rough());
        BoxViewBase* typeBox = boxOf(1003);
        EXPECT_NE(typeBox, nullptr);
        Controllers::decorating->clickSelectDecorateType(typeBox, DecorateFloorType(type));
        // Choosing a type closes the type box before the design box is looked up.
        EXPECT_EQ(boxOf(1003), nullptr);
        auto* box = standIn(1004);
        EXPECT_NE(box, nullptr);
        return box;
    }
};

}  // namespace

TEST_F(DecoratingControllerTest, ConfirmPayDecorateThenReport) {
    BoxViewBase* designBox = openDesignBox(1);
    auto* typed = static_cast<StandInBox*>(designBox);
    ASSERT_TRUE(typed->typed.has_value());
    EXPECT_EQ(std::get<box_args::DecorateType>(*typed->typed).type, 1);
    BuildableFloorInfo* shop = design(1);
    FloorCfg* cfg = shop->cfg;
    // Five more than the price, so the 5 left at the end proves that the price was taken exactly
    // once.
    setResource(cfg->cost_type, cfg->cost_num + 5);
    PostLog<BuildingStatus> log({2});
    Controllers::decorating->clickDecorateRoughFloor(designBox, shop);
    EXPECT_EQ(topText(), infoText(10003));
    // Nothing is posted while the question is open; the decoration starts on the confirmation.
    EXPECT_EQ(log.count(2), 0);
    ok();
    EXPECT_EQ(log.count(2), 1);
    EXPECT_EQ(user().getResourceCount(cfg->cost_type), 5);
    // The decorating floor stands at the same number as the rough floor it replaced.
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloor(4));
    ASSERT_NE(decorating, nullptr);
    EXPECT_EQ(decorating->getTargetFloorCfg(), cfg);
    EXPECT_EQ(boxOf(1004), nullptr);
    EXPECT_THAT(calls, ElementsAre("decorateFloor"));
    // Four floors: no ad is tried.
    EXPECT_TRUE(adsChecked.empty());
    EXPECT_EQ(Controllers::decorating->getRough(), nullptr);
}

TEST_F(DecoratingControllerTest, CancelAndShortfallLeaveTheRoughFloor) {
    BoxViewBase* designBox = openDesignBox(0);
    BuildableFloorInfo* house = design(0);
    // With nothing to pay with, the first attempt ends at the question and the second at the
    // payment.
    setResource(house->cfg->cost_type, 0);
    Controllers::decorating->clickDecorateRoughFloor(designBox, house);
    cancel();
    EXPECT_NE(rough(), nullptr);
    // Works again after the cancel because the controller still remembers the tapped floor.
    Controllers::decorating->clickDecorateRoughFloor(designBox, house);
    ok();
    EXPECT_NE(rough(), nullptr);
    EXPECT_NE(boxOf(1004), nullptr);  // the design box stays open over the payment's own prompt
    EXPECT_TRUE(calls.empty());
}

TEST_F(DecoratingControllerTest, OneDecorationAtATimeAndLockedDesignsDoNothing) {
    growTo(5);
    BoxViewBase* designBox = openDesignBox(1);
    BuildableFloorInfo* shop = design(1);
    // The decoration uses the design up: only its configuration is kept.
    FloorCfg* const shopCfg = shop->cfg;
    // Enough for three decorations, so a lack of means cannot be what stops the second one.
    setResource(shop->cfg->cost_type, shop->cfg->cost_num * 3);
    Controllers::decorating->clickDecorateRoughFloor(designBox, shop);
    ok();
    ASSERT_TRUE(Models::building->getIsDecoratingFloor());
    const long before = user().getResourceCount(ResourceId_Gold);
    Controllers::decorating->clickRough(rough());
    Controllers::decorating->clickDecorateRoughFloor(nullptr, design(1));
    EXPECT_EQ(topText(), infoText(10033));
    ok();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), before);

    BuildableFloorInfo locked;
    locked.cfg = shopCfg;
    locked.unlocked = false;
    // Takes the running decoration away, so the rule of one at a time no longer applies and the
    // lock alone must stop the tap.
    Models::building->redecorateFloor(Models::building->getFloor(4), nullptr);
    const std::size_t open = openBoxes();
    Controllers::decorating->clickDecorateRoughFloor(nullptr, &locked);
    EXPECT_EQ(openBoxes(), open);
}

TEST_F(DecoratingControllerTest, MallTypeRefreshesTheMallListsOnly) {
    openDesignBox(0);
    openDesignBox(1);
    // Checked before the third choice, so the one call expected below belongs to type 2.
    EXPECT_TRUE(calls.empty());
    openDesignBox(2);
    EXPECT_THAT(calls, ElementsAre("initMallLists"));
}

TEST_F(DecoratingControllerTest, AdTriedOnceFromNineFloors) {
    struct Case {
        int floors;
        bool tried;
    };
    // The two cases sit on either side of the limit: eight floors show no ad and nine show one.
    for (const Case c : {Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.floors);
        adsChecked.clear();
        adsShown.clear();
        growTo(c.floors);
        // An ad is available in both cases, so the floor count alone decides.
        adsAvailable = true;
        BoxViewBase* designBox = openDesignBox(1);
        BuildableFloorInfo* shop = design(1);
        setResource(shop->cfg->cost_type, shop->cfg->cost_num);
        Controllers::decorating->clickDecorateRoughFloor(designBox, shop);
        ok();
        ASSERT_TRUE(Models::building->getIsDecoratingFloor());
        EXPECT_EQ(adsShown, c.tried ? std::vector<int>{201} : std::vector<int>{});
        if (c.tried) adsCallback(AdsEvent_Complete);  // the ad's report changes nothing
        // Clears the decoration of this case; otherwise the next one would be refused by the rule
        // of one at a time.
        for (FloorInfoBase* f : Models::building->getFloorList()) {
            if (f->getFloorType() == FloorType_Decorating) Models::building->redecorateFloor(f, nullptr);
        }
        Controllers::box->closeAllBox();
    }
}

TEST_F(DecoratingControllerTest, RemovedRoughFloorIsForgotten) {
    Controllers::decorating->clickRough(rough());
    // The floor is replaced straight in the model, without the controller, which must still notice
    // that its floor has gone.
    Models::building->redecorateFloor(rough(), design(0)->cfg);
    EXPECT_EQ(Controllers::decorating->getRough(), nullptr);
    BuildableFloorInfo* shop = design(1);
    setResource(shop->cfg->cost_type, shop->cfg->cost_num);
    Controllers::decorating->clickDecorateRoughFloor(nullptr, shop);
    EXPECT_EQ(openBoxes(), 1u);  // only the type box: no confirmation
    // The full price was available, so the unchanged amount shows that the tap stopped before
    // payment.
    EXPECT_EQ(user().getResourceCount(shop->cfg->cost_type), shop->cfg->cost_num);
}

TEST_F(DecoratingControllerTest, ARoughFloorRemovedAfterASaveLoadIsForgotten) {
    // The load drops every observer and replaces every floor; the controller looks its floor up.
    SaveController save;
    auto doc = Models::getSaveDoc();
    // The tower is saved and loaded back, so it looks the same but consists of new objects.
    ASSERT_TRUE(save.loadModels(*doc, 0));
    Controllers::decorating->clickRough(rough());
    Models::building->redecorateFloor(rough(), design(0)->cfg);
    // A new rough floor may take the removed one's memory.
    Models::building->createRough();
    ASSERT_NE(rough(), nullptr);
    // Comparing addresses would not be enough here: a new floor at the old address would pass for
    // the one that was tapped.
    EXPECT_EQ(Controllers::decorating->getRough(), nullptr);
    BuildableFloorInfo* shop = design(1);
    setResource(shop->cfg->cost_type, shop->cfg->cost_num);
    Controllers::decorating->clickDecorateRoughFloor(nullptr, shop);
    EXPECT_EQ(user().getResourceCount(shop->cfg->cost_type), shop->cfg->cost_num) << "nothing asked or taken";
    EXPECT_FALSE(Models::building->getIsDecoratingFloor());
}
