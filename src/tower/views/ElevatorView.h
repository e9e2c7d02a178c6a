/*
 * Declares a scene node that holds its motion as a state number, a velocity and two bounds, and
 * its looks as three armatures. The engine reaches it through init() and update(), while callers
 * steer it through moveUp(), moveDown() and stopMove() and read the result back through const
 * getters. The task and upgrade handlers are private, so other classes cannot call them directly.
 */
#pragma once

#include <map>
#include <string>

#include "engine/Armature.h"
#include "engine/Node.h"

class ElevatorInfo;
class ResidentInfo;

// The elevator car in the shaft: steered by the player, braking and settling onto a floor,
// returning to floor 1 by itself, carrying the task's passenger to its floor.
class ElevatorView : public engine::Node {
public:
    // The state is stored and returned as a plain int, so callers compare getState() with these
    // enumerators.
    enum enum_ElevatorState : int { IDLE = 0, UP = 1, DOWN = 2, RETURNING = 3, BRAKING = 4, SETTLING = 5 };
    enum enum_ElevatorAction : int {
        ACTION_NONE = 0,
        ACTION_WAIT = 1,
        ACTION_OPEN = 2,
        ACTION_CLOSE = 3,
        ACTION_RUN = 4
    };

    static ElevatorView* create() { return engine::create<ElevatorView>(); }
    ~ElevatorView() override;
    const char* typeName() const override { return "ElevatorView"; }
    bool init() override;
    void update(float dt) override;

    void moveUp(float lower, float top);
    void moveDown(float lower, float top);
    void stopMove();
    void updateView();
    void playAction(int action);
    void addResident(ResidentInfo* resident);
    void elevatorOpen();
    void openComplete();
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement);

    int getState() const { return _state; }
    bool isSteered() const { return _steered; }
    float getVelocity() const { return _velocity; }
    int getCurrentAction() const { return _action; }
    int getLevelShown() const { return _level; }
    // This and getPassenger() return fields that start as null, so a caller must test the result
    // before using it.
    engine::Node* getPassengerView() const { return _passengerView; }
    ResidentInfo* getPassenger() const { return _passenger; }
    float getUpperBound() const { return _upper; }
    float getMaxSpeed() const { return _maxSpeed; }
    float getAcceleration() const { return _acceleration; }
    engine::Armature* getCar() const { return _car; }
    engine::Armature* getFlame() const { return _flame; }
    engine::Armature* getDoors() const { return _doors; }
    // Static and returned by const reference, so the table can be read without an elevator and
    // cannot be changed through the result.
    static const std::map<int, std::string>& actionNames();

    static constexpr const char* kOpenKey = "elevatorOpen";

private:
    void readSpeeds();
    void step(int direction);
    void move(float velocity);
    void brake();
    void settle();
    void onNewTask();
    void onStartTask();
    void onMoveResidentOut(int floor);
    void onCancelTask();
    void onUpgrade();
    engine::Armature* getArmature(const char* picture, const char* plist, const char* skeleton, const char* name,
                                  int level);

    ElevatorInfo* _model = nullptr;
    int _level = 0;
    engine::Armature* _car = nullptr;
    engine::Armature* _flame = nullptr;
    engine::Armature* _doors = nullptr;
    int _state = IDLE;
    bool _steered = false;
    ResidentInfo* _passenger = nullptr;
    engine::Node* _passengerView = nullptr;
    // ACTION_NONE differs from ACTION_WAIT, so a car without an action yet can be told from a
    // waiting one.
    int _action = ACTION_NONE;
    int _targetFloor = 0;
    bool _taskMove = false;
    float _maxSpeed = 0;
    float _acceleration = 0;
    float _returnSpeed = 0;
    float _returnAcceleration = 0;
    float _velocity = 0;
    // Starts far above _lower, so the two bounds form a non-empty range, 0 to 999999, from
    // construction on.
    float _upper = 999999;
    float _lower = 0;
    float _settleTarget = 0;
    float _floorHeight = 0;
    float _returnTarget = 0;
    float _frameTime = 0;
};
