#pragma once

#include <string>

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"

// Asks for the id of a player to add as a friend; the controller's call-backs act and close it.
class FriendSearchBox : public BoxViewBase {
public:
    static FriendSearchBox* create() { return engine::create<FriendSearchBox>(); }
    const char* typeName() const override { return "FriendSearchBox"; }

    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    using BoxViewBase::showBox;
    virtual void showBox(const BoxCallback& ok, const BoxCallback& cancel);

    void onTextFieldEvent(engine::ui::Widget* sender, int event);
    void onBtnClick(engine::ui::Widget* sender);

    const std::string& getText() const { return _text; }

private:
    std::string _text;
    BoxCallback _okCallback;
    BoxCallback _cancelCallback;
};
