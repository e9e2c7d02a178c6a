#pragma once

#include "framework/BoxViewBase.h"

// The full-screen progress bar of the queued resource loader (box type 1027).
class LoadingBox : public BoxViewBase {
public:
    static LoadingBox* create() { return engine::create<LoadingBox>(); }
    const char* typeName() const override { return "LoadingBox"; }

    bool init() override;
    void showBox() override;
    void closeBox() override;
    void setPercent(float percent);

    engine::ui::LoadingBar* getProgressBar() const { return _progressBar; }

private:
    engine::ui::LoadingBar* _progressBar = nullptr;
};
