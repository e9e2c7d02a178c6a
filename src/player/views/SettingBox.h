#pragma once

#include <string>
#include <vector>

#include "framework/BoxViewBase.h"

namespace engine::ui {
class TextField;
class Widget;
}  // namespace engine::ui

// The settings box: music, effect and reminder switches, the market channel's extra buttons,
// and the gift-code and about panels.
class SettingBox : public BoxViewBase {
public:
    static SettingBox* create() { return engine::create<SettingBox>(); }
    const char* typeName() const override { return "SettingBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    virtual void onBtnClick(engine::ui::Widget* sender);

    void onCheckboxClick(engine::ui::Widget* sender);
    void textFieldEvent(engine::ui::Widget*, int) {}
    void setGiftContainerVisible(bool visible);

    // The extra buttons of a market channel, in order.
    static std::vector<std::string> channelButtons(const std::string& channel);

private:
    engine::Node* _root = nullptr;
    engine::Node* _music = nullptr;
    engine::Node* _effect = nullptr;
    engine::Node* _notice = nullptr;
    engine::Node* _about = nullptr;
    engine::Node* _gift = nullptr;
    engine::ui::TextField* _input = nullptr;
};
