#pragma once

#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/TestHooks.h"
#include "framework/TimerManager.h"

// A fresh engine and an empty, running, ticking timer table. The manager is a process-wide
// singleton, so ids carry on from earlier tests: tests compare ids with each other, never with
// fixed numbers.
class TimerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        timers = TimerManager::getInstance();
        drain();
        timers->init();
    }

    void TearDown() override {
        drain();
        engine::test::resetEngine();
    }

    // Drops every record, leaving the manager unscheduled.
    void drain() {
        timers->clear();
        timers->removeTimer();
        ASSERT_EQ(timers->getTimerCount(), 0u);
    }

    static void frame(float dt) { engine::Director::instance().mainLoop(dt); }

    TimerManager* timers = nullptr;
};
