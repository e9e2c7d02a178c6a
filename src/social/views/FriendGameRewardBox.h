/*
 * A box shown with a map of 32-bit ids to 64-bit counts and a call-back, which builds its item
 * widgets by id and count.
 */
#pragma once

#include <cstdint>
#include <map>

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"

// What a find in a visited tower won, laid out in a row, with one OK.
class FriendGameRewardBox : public BoxViewBase {
public:
    static FriendGameRewardBox* create() { return engine::create<FriendGameRewardBox>(); }
    const char* typeName() const override { return "FriendGameRewardBox"; }

    bool init() override;
    void closeBox() override { BoxViewBase::closeBox(); }
    using BoxViewBase::showBox;
    // The using-declaration above is needed because this overload would otherwise hide the base's
    // showBox from callers that hold this type.
    virtual void showBox(const std::map<std::int32_t, std::int64_t>& rewards, const BoxCallback& callback);
    virtual void onOkClick(engine::ui::Widget* sender);

    engine::ui::Widget* getItem(int id, std::int64_t count);
    engine::Node* getRegion() const { return _region; }

private:
    BoxCallback _okCallback;
    engine::ui::Widget* _item = nullptr;
    engine::Node* _region = nullptr;
};
