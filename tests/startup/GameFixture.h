/*
 * Gives startup tests a game they can script and watch. The factories that fillRecording installs
 * build fake controllers from the per-slot arrays of the fixture, and these fakes write their life
 * into one shared log. The lifecycle port gets a fake whose steps are plain functions that a test
 * fills in. Since registry, port, log and singletons outlive a single test, the same reset runs
 * before and after each one. A test fills the registry first and then starts whatever builds the
 * controllers.
 */
#pragma once

#include "StartupFixture.h"

#include "engine/Scheduler.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/ControllerBase.h"
#include "framework/GameLifecycle.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "player/Models.h"
#include "tests/common/OwnedControllers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A controller that records when it is made, initialised and deleted, and reports what it is
// told to (or holds its report back).
struct RecordingController : ControllerBase {
    // One log for all instances, so the order between controllers can be checked and a delete line
    // is still there when its controller is gone. resetGame empties it between tests.
    static inline std::vector<std::string> log;
    std::string name;
    int result = 0;
    bool hold = false;
    // Throws a data error from its initialisation, before or after reporting.
    enum class Throw { Never, BeforeReport, AfterReport } throws = Throw::Never;
    // The report kept back when hold is set. The test calls it later with a result of its choice,
    // which lets it stop a chain at this controller.
    std::function<void(int)> held;
    // The log line is built from the member, because the parameter has been moved from by then.
    explicit RecordingController(std::string n) : name(std::move(n)) { log.push_back("new " + name); }
    ~RecordingController() override { log.push_back("delete " + name); }
    // Logs first, so an initialisation that throws or holds is still seen as started. By default
    // it reports within the call: with result 0 the log gets "init x" and done(0) runs before init
    // returns.
    void init(const std::function<void(int)>& done) override {
        log.push_back("init " + name);
        if (throws == Throw::BeforeReport) throw std::out_of_range("map::at:  key not found");
        // Stores a copy, since done is a reference that may not outlive the call. Together with
        // AfterReport the throw still follows, with the report unsent.
        if (hold) held = done;
        else done(result);
        if (throws == Throw::AfterReport) throw std::out_of_range("map::at:  key not found");
    }
};

// The game's lifecycle as a test scripts it: a step nobody scripted does nothing.
struct FakeLifecycle final : GameLifecycle {
    std::function<void()> compensation;
    std::function<UserCenterListener*()> listener;
    std::function<void()> saveInBackground, saveInForeground, saveAtExit, enterGameCount, reminders;
    std::function<void(const std::string&)> serverClient;

    // Calling an empty std::function throws std::bad_function_call, so each step without a return
    // value goes through this check.
    static void run(const std::function<void()>& step) {
        if (step) step();
    }
    void compensate() override { run(compensation); }
    // Asked anew on each call, so a test can change the listener while the game runs. An
    // unscripted one gives null.
    UserCenterListener* userCenterListener() override { return listener ? listener() : nullptr; }
    void saveDidEnterBackground() override { run(saveInBackground); }
    void saveWillEnterForeground() override { run(saveInForeground); }
    void saveBeforeExit() override { run(saveAtExit); }
    void incEnterGameCount() override { run(enterGameCount); }
    void buildReminders() override { run(reminders); }
    void initServerClient(const std::string& table) override {
        if (serverClient) serverClient(table);
    }
};

// The startup fixture with a 1080 × 1920 screen, an empty controller registry and no game view.
class GameFixture : public StartupFixture {
protected:
    // The reset comes after the base set-up and before the new screen is made, so the test starts
    // with this screen and with nothing an earlier test left in the registry or the log.
    void SetUp() override {
        StartupFixture::SetUp();
        resetGame();
        auto* view = engine::View::create("test");
        view->setFrameSize(1080, 1920);
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
    }

    // The scoped fake lifecycle is dropped before resetGame installs null in the port, so null is
    // what stays installed. The base fixture is taken down last, after the game objects that may
    // use what it set up.
    void TearDown() override {
        scriptedLifecycle.reset();
        controllers.clear();
        resetGame();
        StartupFixture::TearDown();
    }

    // The factories made by fillRecording point to the fixture, so they must be emptied before it
    // dies. The log is cleared after the registry, which wipes the delete lines written during
    // that clearing as well.
    static void resetGame() {
        Controllers::clear();
        Controllers::factories() = {};
        GameLifecyclePort::install(nullptr);
        RecordingController::log.clear();
        Models::clear();
        TimerManager::getInstance()->clear();
        TimerManager::getInstance()->removeTimer();
        GameView::destroyInstance();
        ViewResourceManage::destroyInstance();
        AppDelegate::destroy();
    }

    // Every slot gets a recording controller; those listed in `real` keep their own factory.
    std::vector<RecordingController*> fillRecording(std::vector<Controllers::Slot> real = {}) {
        std::vector<RecordingController*> made(Controllers::COUNT, nullptr);
        recorded = &made;
        for (int i = 0; i < Controllers::COUNT; ++i) {
            const auto slot = static_cast<Controllers::Slot>(i);
            // A listed slot is passed over, and its entry in the table stays as it is at this
            // moment.
            if (std::find(real.begin(), real.end(), slot) != real.end()) continue;
            // The script arrays are read when the factory runs, not when it is installed. A test
            // may thus set results[slot] after fillRecording, but a change made after the
            // controller exists reaches only the next one built for that slot.
            Controllers::factories()[i] = [this, slot]() -> std::unique_ptr<ControllerBase> {
                auto c = std::make_unique<RecordingController>(Controllers::slotName(slot));
                c->result = results[slot];
                c->hold = holds[slot];
                c->throws = throwing[slot];
                // A plain pointer without ownership: the returned unique_ptr owns the controller.
                // A second build for the slot overwrites it.
                current[slot] = c.get();
                return c;
            };
        }
        return made;
    }

    // A scripted lifecycle for this test, installed at the first call.
    FakeLifecycle& lifecycle() {
        // The raw pointer is taken before the move, because afterwards the port's scoped holder
        // owns the fake. Later calls return the same object, so steps set one by one add up.
        if (!scriptedLifecycle) {
            auto fake = std::make_unique<FakeLifecycle>();
            scripted = fake.get();
            scriptedLifecycle = std::make_unique<GameLifecyclePort::Scoped>(std::move(fake));
        }
        return *scripted;
    }

    std::vector<RecordingController*>* recorded = nullptr;
    std::array<int, Controllers::COUNT> results{};
    std::array<bool, Controllers::COUNT> holds{};
    // Value initialisation gives Never, the first enumerator with value 0, so no controller throws
    // unless told to.
    std::array<RecordingController::Throw, Controllers::COUNT> throwing{};
    std::array<RecordingController*, Controllers::COUNT> current{};
    FakeLifecycle* scripted = nullptr;
    std::unique_ptr<GameLifecyclePort::Scoped> scriptedLifecycle;
    OwnedControllers controllers;
};
