#pragma once

#include <map>
#include <string>

#include "framework/BoxViewBase.h"

// The recruitment types box (1014): the price of each way to recruit, the hiring stamina with its
// countdown, and the recruitment animation once one is paid.
class EmployTypeBoxView : public BoxViewBase {
public:
    static EmployTypeBoxView* create() { return engine::create<EmployTypeBoxView>(); }
    const char* typeName() const override { return "EmployTypeBoxView"; }
    bool init() override;

    void onTimer(void* data) override;
    void showBox() override;
    void closeBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void onBtnClick(engine::ui::Widget* sender);

    void showAnimation();
    void onAnimationComplete();

    // Button name to its click sound; the last digit of the name is the recruitment type.
    static const std::map<std::string, std::string>& BUTTONS();

    engine::ui::LoadingBar* getSinewBar() const { return _sinewBar; }
    engine::ui::Text* getSinewTime() const { return _sinewTime; }

private:
    engine::Node* _root = nullptr;
    engine::ui::LoadingBar* _sinewBar = nullptr;
    engine::ui::Text* _sinewTime = nullptr;
    bool _animating = false;
};
