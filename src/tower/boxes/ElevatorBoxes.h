#pragma once

#include <functional>
#include <map>
#include <string>

#include "framework/BoxViewBase.h"

class ElevatorCfg;
class FloorInfoBase;

// The elevator's level, the next level and the diamond price of the upgrade (1012). Follows
// upgrades made while it is open.
class ElevatorUpgradeBox : public BoxViewBase {
public:
    static ElevatorUpgradeBox* create() { return engine::create<ElevatorUpgradeBox>(); }
    const char* typeName() const override { return "ElevatorUpgradeBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;

    virtual void setElevatorContainer(engine::Node* panel, ElevatorCfg* cfg);
    virtual void updateView();

    // The hidden level badges, by level.
    static const std::map<int, std::string>& badgeNames();

private:
    engine::Node* _root = nullptr;
    std::map<int, engine::Node*> _badges;
};

// Offers an ad effect for a floor (1050): the OK button of the effect's kind and Cancel, each
// handing the floor to the elevator controller's call-back, which closes the box.
class ConfirmElevatorEffectBoxView : public BoxViewBase {
public:
    using Callback = std::function<void(FloorInfoBase*)>;

    static ConfirmElevatorEffectBoxView* create() { return engine::create<ConfirmElevatorEffectBoxView>(); }
    const char* typeName() const override { return "ConfirmElevatorEffectBoxView"; }
    bool init() override;

    using BoxViewBase::showBox;
    virtual void showBox(FloorInfoBase* floor, int effectType, const std::string& text, Callback ok, Callback cancel);
    virtual void onOkClick(engine::ui::Widget* sender);
    virtual void onCancelClick(engine::ui::Widget* sender);

    // The OK button of each ad-effect kind.
    static const std::map<int, std::string>& okButtons();

    // The elevator's show on the box it created; a box of another type shows nothing.
    static void showOn(BoxViewBase* box, FloorInfoBase* floor, int effectType, const std::string& text,
                       const std::function<void()>& ok, const std::function<void()>& cancel);

private:
    FloorInfoBase* _floor = nullptr;
    Callback _ok;
    Callback _cancel;
    engine::ui::Text* _text = nullptr;
    engine::Node* _twoBtn = nullptr;
};
