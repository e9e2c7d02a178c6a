#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "config/SystemCfg.h"
#include "framework/ControllerBase.h"
#include "player/UserInfo.h"

class GuideStepInfo;
class ResidentInfo;
class SelectAvatarBox;

// The tutorial's conditions: condition type to a check of its value (the data pointer handed to
// checkGuide is passed on; no check reads it).
using GuideConditionCheck = std::function<bool(int value, void* data)>;
const std::map<int, GuideConditionCheck>& GuideConditionChecks();

// Decides when a tutorial sequence starts, shows its steps through the overlay and ends it. Its
// start-up step gives a new player an avatar, brings up the own tower with the main UI and
// resumes a forced step left running.
class GuideController : public ControllerBase {
public:
    GuideController();
    ~GuideController() override;
    void init(const std::function<void(int)>& done) override;
    void modelsReplaced() override;

    void checkGuide(void* data);
    bool checkCondition(GuideStepInfo* sequence, void* data);
    void execStep(GuideStepInfo* sequence, bool resume);
    void clickNextStep();
    // The overlay could not show the running step (its box is not open): the sequence stops as
    // if dismissed and the timers run again.
    void stepLost();
    // A box opened or the scene changed over the running step: the timers run again.
    void stepCovered();
    // A loading box went: a step shown under it is shown again and stays; with none running, a
    // sequence that waited for the box to go may start.
    void stepUncovered();
    // The overlay handed a tap on the running step's target to the game: what the game does with
    // it may check the tutorial before the overlay moves on, and that check leaves the step alone.
    void stepTapped();

    void clickRandomName(SelectAvatarBox* box);
    void clickGender(SelectAvatarBox* box, GenderType gender);
    void clickSaveProfile(const std::string& name, ResidentInfo* avatar);

    // The own tower and the main UI are up: the tutorial may start (the start-up step's end).
    void mainSceneLoaded();
    bool isStarted() const { return _started; }
    static bool isCheckPending();
    // Seconds until the running step moves on by itself (its delay's timer); negative when none will.
    double secondsToMoveOn() const;

    // Names longer than this are refused before the word filter sees them.
    static constexpr std::size_t kMaxNameBytes = UserInfo::kMaxNameBytes;

private:
    void loadMainScene();
    void runCheck(void* data);
    void stopDelayTimer();
    void giveTimersBack();

    // What deferred call-backs hold: null once the controller is gone (a logout).
    std::shared_ptr<GuideController*> _self;
    std::function<void(int)> _done;
    bool _started = false;
    int _delayTimer = 0;
    // This controller paused the timer service for the step on screen.
    bool _timersPaused = false;
    // The step whose target was tapped (sequence id and step number; 0 for none).
    int _tappedSequence = 0;
    int _tappedStep = 0;
};
