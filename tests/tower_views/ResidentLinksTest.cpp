/*
 * Checks how resident figures are tied to the floor views and the elevator car, with FakeFigures
 * in place of the real ones. Changes in the model or a posted status make a view add, drop, hide
 * or pass on a figure; the tests compare the nodes the views hold with the states and switches the
 * fake recorded for them.
 */
#include "TowerViewsFixture.h"
#include "FakeFigures.h"

#include <map>

#include "tower/ElevatorInfo.h"
#include "tower/HouseInfo.h"
#include "tower/views/ElevatorView.h"
#include "tower/views/FloorViews.h"

namespace {

class ResidentLinksTest : public TowerViewsTest {
protected:
    // A member, so the fake is in place before any test body shows a tower. It must stay above the
    // two references, which are bound to its maps.
    InstalledFigures figures;
    std::map<engine::Node*, FigureState>& states = figures.fake->states;
    std::map<engine::Node*, bool>& shown = figures.fake->shown;
};

TEST_F(ResidentLinksTest, HouseResidentsLeaveForWorkAndComeHome) {
    BuildingInfo* building = loadTower(floor(3, 20001, true, R"(,"employers":[10001,10002,null])"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* view = dynamic_cast<FloorHouseView*>(tower->getFloorViewWithFloorNum(3));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getResidentViews().size(), 2u);
    ResidentInfo* first = resident(10001);
    engine::Node* figure = view->getResidentView(first);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->parent(), view);
    EXPECT_EQ(states[figure], FigureState::Room);
    // On screen, so the figures were switched on with the floor.
    EXPECT_TRUE(shown[figure]);

    HouseInfo* house = building->getHouse(3);
    // Index 0 is resident 10001, whose figure leaves the view when the work begins. The other
    // resident's figure stays.
    house->updateEmployWorkState(0, true);
    EXPECT_EQ(view->getResidentView(first), nullptr);
    EXPECT_EQ(view->getResidentViews().size(), 1u);
    house->updateEmployWorkState(0, false);
    // Looked up anew, since coming home may bring a different node; it must be switched on as the
    // floor is still on screen.
    engine::Node* back = view->getResidentView(first);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(shown[back]);

    // Off screen the figures are switched off, not removed.
    view->setFloorEnable(false);
    EXPECT_FALSE(shown[back]);
    EXPECT_EQ(view->getResidentViews().size(), 2u);
}

TEST_F(ResidentLinksTest, AResidentAddedTwiceKeepsItsFirstFigure) {
    loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    FloorViewBase* view = tower->getFloorViewWithFloorNum(3);
    ResidentInfo* r = resident(10001);
    view->addResident(r, false);
    engine::Node* first = view->getResidentView(r);
    view->addResident(r, true);
    EXPECT_EQ(view->getResidentView(r), first);
    // Counted after both additions, so it includes the second figure, which the view holds as a
    // child but does not record.
    const std::size_t children = view->children().size();
    view->removeResident(r);
    EXPECT_EQ(view->getResidentView(r), nullptr);
    // The second figure stays a child: only the recorded one goes.
    EXPECT_EQ(view->children().size(), children - 1);
    // Removing a resident who has no recorded figure changes nothing.
    view->removeResident(r);
    EXPECT_EQ(view->children().size(), children - 1);
}

TEST_F(ResidentLinksTest, FindGameHidesTheAvatarInTheHall) {
    BuildingInfo* building = loadTower(floor(3, 40001));
    // Static, so the lambda can read it without a capture and without referring to a local that is
    // gone once the test ends.
    static ResidentInfo* avatar = nullptr;
    avatar = resident(10003);
    // Set before the tower is shown, because the hall is expected to hold the avatar's figure
    // right after that.
    account->avatar = [] { return avatar; };
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* hall = dynamic_cast<FloorHallView*>(tower->getFloorViewWithFloorNum(2));
    ASSERT_NE(hall, nullptr);
    engine::Node* figure = hall->getResidentView(avatar);
    ASSERT_NE(figure, nullptr);
    FloorViewBase* third = tower->getFloorViewWithFloorNum(3);
    building->getFloor(3)->setActivateFindGameState(true);
    // Hidden, not removed: the same node must be visible again when the game ends. Meanwhile floor
    // 3 shows a figure of its own.
    EXPECT_FALSE(figure->isVisible());
    ASSERT_NE(third->getFindGameView(), nullptr);
    EXPECT_EQ(states[third->getFindGameView()], FigureState::FindGame);
    building->getFloor(3)->setActivateFindGameState(false);
    EXPECT_TRUE(figure->isVisible());
    EXPECT_EQ(third->getFindGameView(), nullptr);
}

TEST_F(ResidentLinksTest, ThePassengerWalksIntoItsFloorAndTheCarGoesBackDown) {
    tallTower(8);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ElevatorView* car = tower->getElevatorView();
    // Floor 5 stands at 360 * 4 = 1440, so the car is placed there by hand and the arrival is
    // posted instead of ridden.
    car->setPosition(car->position().x, 360 * 4);
    car->addResident(resident(10001));
    engine::Node* passenger = car->getPassengerView();
    ASSERT_NE(passenger, nullptr);
    EXPECT_EQ(states[passenger], FigureState::Elevator);
    postStatus(ElevatorStatus_AtTargetFloor, TowerModel::building->getElevator(), {.floor = 5});
    // Not open after 0.5 seconds but open after 0.7, which pins the pause before the doors move
    // between those two.
    engine::test::runFor(0.5);
    EXPECT_NE(car->getCurrentAction(), ElevatorView::ACTION_OPEN);
    engine::test::runFor(0.2);
    EXPECT_EQ(car->getCurrentAction(), ElevatorView::ACTION_OPEN);
    // The doors' movement, then 0.8 s: the passenger is the floor's visitor.
    engine::test::runFor(1.3);
    EXPECT_EQ(car->getPassengerView(), nullptr);
    // The passenger's own node changes parent from the car to the floor and turns from Elevator to
    // Visitor; no second figure stands in for it.
    EXPECT_EQ(passenger->parent(), tower->getFloorViewWithFloorNum(5));
    EXPECT_EQ(states[passenger], FigureState::Visitor);
    // The doors close, and 0.6 s later the car returns to floor 1.
    engine::test::runFor(6.0);
    EXPECT_EQ(car->getState(), ElevatorView::IDLE);
    EXPECT_NEAR(car->position().y, 0, 1);
}

}  // namespace
