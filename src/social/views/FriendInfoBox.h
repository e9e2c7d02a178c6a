#pragma once

#include <cstdint>

#include "framework/BoxViewBase.h"

// One friend's details: the avatar, the name and the tower's figures, with buttons to visit the
// friend and to end the friendship.
class FriendInfoBox : public BoxViewBase {
public:
    static FriendInfoBox* create() { return engine::create<FriendInfoBox>(); }
    const char* typeName() const override { return "FriendInfoBox"; }

    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    void onCloseClick(engine::ui::Widget* sender) override;
    using BoxViewBase::showBox;
    virtual void showBox(int index);

    void updateInfo();
    void onBtnClick(engine::ui::Widget* sender);

    int getIndex() const { return _index; }

private:
    std::int32_t _index = 0;
};
