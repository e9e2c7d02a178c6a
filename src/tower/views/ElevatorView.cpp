/*
 * Moves the elevator car and plays its doors, flame and passenger. Player moves and model
 * notifications set a state, and update() advances it each frame: a run, then braking, then
 * settling onto a floor base, where the controller is told of the arrival. A delivery runs on a
 * separate chain of timers and door animations, from arrival through opening, unloading and
 * closing to the trip back down. The two meet in _state, which the end of that chain sets to
 * RETURNING, and in _passenger, which decides what a stop reports.
 */
#include "tower/views/ElevatorView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "tower/BuildingInfo.h"
#include "tower/ElevatorController.h"
#include "tower/ElevatorInfo.h"
#include "tower/TowerModel.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/FloorViewBase.h"
#include "tower/views/TowerFigures.h"

namespace {

// Below this speed brake() treats the car as standing still.
constexpr float kEpsilon = 1.1920929e-07F;

void sound(const char* name) { GameMusic::getInstance()->playSoundEffect(name, false, 1.0F); }

float windowWidth() { return engine::Director::instance().windowSize().width; }

// floor height x (trunc(y) div trunc(floor height)): the base of the floor the point is in.
float floorBase(float y, float floorHeight) {
    // With a height of 99.5 and y at 250, the unit is 99, the index 2 and the base 199. A height
    // below 1 would divide by zero, hence the guard.
    const int unit = static_cast<int>(floorHeight);
    if (unit <= 0) return 0.0F;
    const int floorIndex = static_cast<int>(y) / unit;
    return floorHeight * static_cast<float>(floorIndex);
}

}  // namespace

const std::map<int, std::string>& ElevatorView::actionNames() {
    static const std::map<int, std::string> names = {
        {ACTION_WAIT, "wait"}, {ACTION_OPEN, "open"}, {ACTION_CLOSE, "close"}, {ACTION_RUN, "run"}};
    return names;
}

// The observers registered in init() capture this, so they must go before the view does.
ElevatorView::~ElevatorView() { NotificationManager::getInstance()->removeObserverAll(this); }

bool ElevatorView::init() {
    if (!engine::Node::init()) return false;
    // Read once here, so the pool's init() must have measured the floor before this view is
    // created.
    _floorHeight = BuildingViewPool::getInstance()->getFloorSize().height;
    _model = TowerModel::building ? TowerModel::building->getElevator() : nullptr;
    updateView();
    readSpeeds();
    auto* impl = NotificationManager::getInstance()->getImpl(ElevatorStatus_TaskStarted);
    impl->addObserver(
        ElevatorStatus_TaskStarted, [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent&) { onNewTask(); },
        this, _model, PRIORITY_NORMAL);
    // A task already waiting when the view is created is picked up here, in the same way as
    // onNewTask() does for later ones.
    if (_model && _model->getTaskState() == ElevatorInfo::State_Waiting) {
        addResident(_model->getPassenger());
        sound("elevator_task");
    }
    _taskMove = true;
    impl->addObserver(
        ElevatorStatus_SelectFloor,
        [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent&) { onStartTask(); }, this, _model,
        PRIORITY_NORMAL);
    impl->addObserver(
        ElevatorStatus_AtTargetFloor,
        [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent& event) { onMoveResidentOut(event.floor); },
        this, _model, PRIORITY_NORMAL);
    impl->addObserver(
        ElevatorStatus_TaskCancelled,
        [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent&) { onCancelTask(); }, this, _model,
        PRIORITY_NORMAL);
    impl->addObserver(
        ElevatorStatus_Upgraded, [this](const ElevatorStatus&, ElevatorInfo*, const ElevatorEvent&) { onUpgrade(); },
        this, _model, PRIORITY_NORMAL);
    enableUpdate();
    return true;
}

// Called again when the level changes. With no model or level the current values stay.
void ElevatorView::readSpeeds() {
    ElevatorCfg* level = _model ? _model->getLevel() : nullptr;
    if (!level) return;
    // The table's speeds are for a 480-wide screen.
    const float scale = windowWidth() / 480.0F;
    _maxSpeed = scale * static_cast<float>(level->speed);
    _acceleration = scale * static_cast<float>(level->acceleration);
    _returnSpeed = scale * static_cast<float>(level->speed_back);
    _returnAcceleration = scale * static_cast<float>(level->acceleration_back);
}

// Each pattern takes the level through one %d, so level 3 turns "elevator_png_%d" into
// "elevator_png_3". The files are loaded first because the armature is created by name from them.
engine::Armature* ElevatorView::getArmature(const char* picture, const char* plist, const char* skeleton,
                                            const char* name, int level) {
    char files[4][128] = {{0}};
    std::snprintf(files[0], sizeof files[0], picture, level);
    std::snprintf(files[1], sizeof files[1], plist, level);
    std::snprintf(files[2], sizeof files[2], skeleton, level);
    std::snprintf(files[3], sizeof files[3], name, level);
    engine::Armatures::loadFiles(files[0], files[1], files[2]);
    engine::Armature* armature = engine::Armature::create(files[3]);
    if (armature)
        armature->setMovementHandler(
            [this](engine::Armature* a, engine::MovementEvent e, const std::string& m) { onArmatureEvent(a, e, m); });
    return armature;
}

// Rebuilds the three armatures for the model's level, or level 1 when there is none. The old ones
// are detached and their pointers cleared first, so one that cannot be created is left null, which
// the rest of the class checks for.
void ElevatorView::updateView() {
    for (engine::Armature** armature : {&_car, &_flame, &_doors}) {
        if (*armature) (*armature)->removeFromParent();
        *armature = nullptr;
    }
    _level = _model && _model->getLevel() ? _model->getLevel()->lv : 1;
    _car = getArmature("elevator/elevator_png_%d.png", "elevator/elevator_png_%d.plist", "elevator/elevator_png_%d.xml",
                       "elevator_png_%d", _level);
    _flame = getArmature("elevator/elevator_fire_%d.png", "elevator/elevator_fire_%d.plist",
                         "elevator/elevator_fire_%d.xml", "elevator_fire_%d", _level);
    _doors = getArmature("elevator/elevator_glass_%d.png", "elevator/elevator_glass_%d.plist",
                         "elevator/elevator_glass_%d.xml", "elevator_glass_%d", _level);
    // Flame 10, car 20 and doors 40 leave room for the passenger, added at 30, to stand inside the
    // car behind the doors.
    if (_car) addChild(_car, 20, 20);
    if (_flame) addChild(_flame, 10, 10);
    if (_doors) addChild(_doors, 40, 40);
    // The new armatures start waiting even when waiting was the action of the old ones.
    _action = ACTION_NONE;
    playAction(ACTION_WAIT);
}

void ElevatorView::playAction(int action) {
    // update() asks for the same action frame after frame; without this test the animation and
    // sound would restart each time.
    if (action == _action) return;
    switch (action) {
    case ACTION_WAIT:
        if (_flame) _flame->play("wait");
        // This would also cut off a door movement in progress. Doors can play through while the
        // car is idle because update() requests no action then.
        if (_doors) _doors->stop();
        break;
    case ACTION_OPEN:
        if (_flame) _flame->play("wait");
        if (_doors) _doors->play("open");
        sound("elevator_open");
        break;
    case ACTION_CLOSE:
        if (_flame) _flame->play("wait");
        if (_doors) _doors->play("close");
        sound("elevator_close");
        break;
    case ACTION_RUN:
        if (_flame && _flame->currentMovement() != "run") _flame->play("run", -1, 1);
        if (_doors && _doors->isPlaying()) _doors->stop();
        break;
    default: break;
    }
    _action = action;
}

// Sets the travel limits for either direction. The upper one leaves room for the car: with top at
// 1000 and the car's upper edge at 120, the view stops at 880. Raising _taskMove makes the next
// stop count as an arrival to report.
void ElevatorView::moveUp(float lower, float top) {
    _upper = top - (_car ? _car->boundingBox().maxY() : 0.0F);
    _lower = lower;
    _state = UP;
    _steered = true;
    _taskMove = true;
}

void ElevatorView::moveDown(float lower, float top) {
    // Reuses the limits and flags of moveUp(), then overrides the direction it set, so the order
    // matters.
    moveUp(lower, top);
    _state = DOWN;
}

// Keeps the velocity, which brake() then wears down frame by frame.
void ElevatorView::stopMove() {
    _state = BRAKING;
    _taskMove = true;
}

void ElevatorView::update(float dt) {
    // Stored first because move() reads it whichever state leads there.
    _frameTime = dt;
    switch (_state) {
    case UP:
    case DOWN:
        playAction(ACTION_RUN);
        step(_state);
        break;
    case RETURNING: {
        playAction(ACTION_WAIT);
        const float y = position().y;
        // More than one floor away the car drives; nearer, it settles on the base of the target's
        // floor. For a target of 0 and floors of 99, the change comes at y = 99.
        if (std::fabs(_returnTarget - y) > _floorHeight) {
            step(_returnTarget > y ? UP : DOWN);
        } else {
            _settleTarget = floorBase(_returnTarget, _floorHeight);
            _state = SETTLING;
        }
        break;
    }
    case BRAKING:
        playAction(ACTION_WAIT);
        brake();
        break;
    case SETTLING:
        playAction(ACTION_WAIT);
        settle();
        break;
    default: break;
    }
}

// The acceleration is added once per frame, while move() scales the distance by frame time. With 5
// per frame and a limit of 12, the speed goes 5, 10, 12.
void ElevatorView::step(int direction) {
    // The return figures apply only to the way down in RETURNING; a return upwards uses the normal
    // ones.
    const bool back = direction == DOWN && _state == RETURNING;
    const float limit = back ? _returnSpeed : _maxSpeed;
    const float acceleration = back ? _returnAcceleration : _acceleration;
    _velocity += direction == UP ? acceleration : -acceleration;
    _velocity = std::clamp(_velocity, -limit, limit);
    move(_velocity);
}

// Shortens the step to end exactly on a limit: from 870 with a limit of 880, a step of 30 becomes
// 10. The velocity is left as it is. The tower is told after the position has changed, so it sees
// the new one.
void ElevatorView::move(float velocity) {
    const float y = position().y;
    float dy = velocity * _frameTime;
    if (y + dy > _upper) dy = _upper - y;
    else if (y + dy < _lower) dy = _lower - y;
    setPosition(position().x, y + dy);
    if (UserBuildingView* tower = FloorViewBase::ownTowerView()) tower->checkElevatorMove();
}

void ElevatorView::brake() {
    // At rest the car takes the base of the floor it is in, so above ground it sinks to that base
    // rather than rising to the next.
    if (std::fabs(_velocity) < kEpsilon) {
        _settleTarget = floorBase(position().y, _floorHeight);
        _state = SETTLING;
        return;
    }
    // Stopping at zero keeps the car from reversing: a speed of 3 with an acceleration of 5
    // becomes 0, not -2.
    if (_velocity > 0) _velocity = std::max(0.0F, _velocity - _acceleration);
    else _velocity = std::min(0.0F, _velocity + _acceleration);
    move(_velocity);
}

void ElevatorView::settle() {
    const float y = position().y;
    const float d = std::fabs(y - _settleTarget);
    // Within one point counts as arrived. Going idle ends the calls to settle(), so a stop is
    // handled once.
    if (d < 1) {
        _state = IDLE;
        _steered = false;
        _velocity = 0;
        // Floors count from 1: with a height of 99, y = 198 gives 198 / 99 + 1 = 3.
        const int floor =
            _floorHeight > 0 ? static_cast<int>(static_cast<float>(static_cast<int>(y)) / _floorHeight + 1) : 1;
        // Cleared before the controller is called, so a move started from within that call keeps
        // the flag it raises.
        const bool report = _taskMove;
        _taskMove = false;
        // The passenger counts even when no figure could be drawn for it.
        if (_passenger && report) {
            // Reached without a passenger or without a move to report; then only the ground floor
            // matters.
            if (Controllers::elevator) Controllers::elevator->onMoveElevatorToFloor(floor);
        } else if (floor == 1) {
            if (Controllers::elevator) Controllers::elevator->onMoveElevatorToHall();
        }
        return;
    }
    // The speed falls with the distance, giving a soft stop. With a top speed of 300, 50 points
    // away gives min(200, 150) = 150, and 20 points away gives 80.
    const float speed = std::min(4 * d, 0.5F * _maxSpeed);
    _velocity = y < _settleTarget ? speed : -speed;
    move(_velocity);
}

void ElevatorView::onNewTask() {
    if (_model && _model->getTaskState() == ElevatorInfo::State_Waiting) {
        addResident(_model->getPassenger());
        sound("elevator_task");
    }
    // Raised whether or not a passenger was added, so the next stop is reported if there is one.
    _taskMove = true;
}

void ElevatorView::onStartTask() {
    const int kind = _model ? static_cast<int>(_model->getTaskType()) : 0;
    // Task types 1 to 3 show the wanted floor over the figure. With no model the type is 0 and
    // there is no tip.
    if (kind >= 1 && kind <= 3 && _passengerView && _model)
        TowerFiguresPort::get().addFloorTips(_passengerView, _model->getTargetFloor());
    if (UserBuildingView* tower = FloorViewBase::ownTowerView()) tower->floorMoveToBottom(1);
}

void ElevatorView::onMoveResidentOut(int floor) {
    // Kept for openComplete(), which needs the floor only after the doors have opened.
    _targetFloor = floor;
    elevatorOpen();
    sound("elevator_arrive");
}

// Takes the figure away and sends the car to the ground. The velocity is kept, so the car turns
// from its current speed instead of jumping to a new one.
void ElevatorView::onCancelTask() {
    if (_passengerView) {
        _passengerView->removeFromParent();
        _passengerView = nullptr;
    }
    _passenger = nullptr;
    _steered = false;
    _state = RETURNING;
    _returnTarget = 0;
}

void ElevatorView::onUpgrade() {
    // Puts the car at the bottom and idle at once, with no ride down.
    setPosition(position().x, 0);
    _velocity = 0;
    _state = IDLE;
    if (LightEffectView* effect = LightEffectView::create("elevator_SJ")) {
        addChild(effect, 100);
        effect->show(false);
    }
    sound("upgrade");
    // Compared before updateView(), which overwrites _level. An unchanged level keeps its
    // armatures and speeds.
    if (_model && _model->getLevel() && _model->getLevel()->lv != _level) {
        updateView();
        readSpeeds();
    }
}

// Replaces any earlier passenger and figure; null just clears both. The passenger is stored before
// the figure is made because settle() and openComplete() go by the passenger, even when no figure
// came back.
void ElevatorView::addResident(ResidentInfo* resident) {
    _passenger = resident;
    if (_passengerView) {
        _passengerView->removeFromParent();
        _passengerView = nullptr;
    }
    if (!resident) return;
    TowerFigures& figures = TowerFiguresPort::get();
    _passengerView = figures.create(resident);
    if (!_passengerView) return;
    figures.setState(_passengerView, FigureState::Elevator);
    // The height follows the window: 480 wide puts the figure about 8 points up.
    _passengerView->setPosition(0, windowWidth() * 0.0166F);
    addChild(_passengerView, 30, 30);
}

void ElevatorView::elevatorOpen() {
    // An empty car starts no door sequence.
    if (!_passenger) return;
    if (_passengerView) TowerFiguresPort::get().removeTips(_passengerView);
    // First pause of a delivery. With 0.8 s after opening and 0.6 s after closing, the pauses add
    // up to 2 s on top of the two door animations.
    scheduleOnce([this](float) { playAction(ACTION_OPEN); }, 0.6F, kOpenKey);
}

void ElevatorView::onArmatureEvent(engine::Armature* armature, engine::MovementEvent type,
                                   const std::string& movement) {
    // All three armatures share this handler, but just a finished door movement drives the
    // delivery on.
    if (armature != _doors || type != engine::MovementEvent::Complete) return;
    using namespace engine::action;
    if (movement == "open") {
        // The passenger leaves before the doors start to close; the end of the closing movement
        // then brings the handler back for the branch below.
        engine::runAction(this, sequence({delay(0.8F), call([this] { openComplete(); }),
                                          call([this] { playAction(ACTION_CLOSE); })}));
    } else if (movement == "close") {
        // The car heads for the ground only after the doors have shut and the pause has passed.
        engine::runAction(this, sequence({delay(0.6F), call([this] {
                                              _state = RETURNING;
                                              _returnTarget = 0;
                                          })}));
    }
}

void ElevatorView::openComplete() {
    if (_passenger) {
        if (engine::Node* visitor = _passengerView) {
            // Holds the figure while it has no parent; otherwise detaching it could free it before
            // the floor takes it.
            visitor->retain();
            visitor->removeFromParent();
            UserBuildingView* tower = FloorViewBase::ownTowerView();
            FloorViewBase* floor = tower ? tower->getFloorViewWithFloorNum(_targetFloor) : nullptr;
            const int kind = _model ? static_cast<int>(_model->getTaskType()) : 0;
            // Types 4 to 6 are passed to the floor as vip and get no reward tips.
            const bool vip = kind >= 4 && kind <= 6;
            if (floor) {
                floor->addVisitor(visitor, vip);
                if (!vip && _model)
                    TowerFiguresPort::get().addRewardTips(visitor, _model->getRewardId(), _model->getRewardCount());
            }
            // Drops the hold taken above. If no floor view was found, nothing here has given the
            // figure a new parent.
            visitor->release();
        }
        // Told even when there was no figure to move, so the task does not depend on the drawing.
        if (Controllers::elevator) Controllers::elevator->onResidentInFloor();
    }
    _passenger = nullptr;
    _passengerView = nullptr;
}
