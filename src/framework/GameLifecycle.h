#pragma once

#include <string>

#include "framework/Port.h"

class UserCenterListener;

// The subsystems above the framework that take part in the game's start-up, its trips to the
// background and its end: the save, the statistics, the reminders, the game server and the
// social features' login.
class GameLifecycle {
public:
    virtual ~GameLifecycle() = default;
    // The start-up chain ended: asks the game server for compensation and grants what it answers.
    virtual void compensate() = 0;
    // The social controller's login listener, or null while it does not exist.
    virtual UserCenterListener* userCenterListener() = 0;
    // The save's and the statistics' parts of the background and foreground steps.
    virtual void saveDidEnterBackground() = 0;
    virtual void saveWillEnterForeground() = 0;
    // The save's part of the end that the Java side asks for ("exit").
    virtual void saveBeforeExit() = 0;
    virtual void incEnterGameCount() = 0;
    // The day's local reminders, built on entering the background.
    virtual void buildReminders() = 0;
    // Points the game server's client at its table for the scene controller's start-up step.
    virtual void initServerClient(const std::string& serverTable) = 0;
};

// Without those subsystems nothing is saved, counted, reminded or asked, and no one hears the
// login.
class NullGameLifecycle final : public GameLifecycle {
public:
    void compensate() override {}
    UserCenterListener* userCenterListener() override { return nullptr; }
    void saveDidEnterBackground() override {}
    void saveWillEnterForeground() override {}
    void saveBeforeExit() override {}
    void incEnterGameCount() override {}
    void buildReminders() override {}
    void initServerClient(const std::string&) override {}
};

using GameLifecyclePort = Port<GameLifecycle, NullGameLifecycle>;
