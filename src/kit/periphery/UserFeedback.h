#pragma once

#include "kit/LifeCycle.h"
#include "kit/periphery/CommonUtils.h"

// The user-feedback component; no feedback page exists on this platform.
class UserFeedback : public QD::LifeCycle {
public:
    static UserFeedback* getInstance();
    static UserFeedback* INSTANCE;

    void applicationDidFinishLaunching() override {}
    virtual void openFeedbackPage(BaseUserInfo user) {}
};
