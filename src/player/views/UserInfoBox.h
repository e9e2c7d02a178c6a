#pragma once

#include <functional>
#include <map>
#include <string>

#include "framework/BoxViewBase.h"
#include "player/PlayerStatus.h"
#include "tower/TowerStatus.h"

// The player's profile card: the avatar with its name and server id, the tower's figures, the
// bonuses of the worn decorations, and the ways to the avatar and dress boxes.
class UserInfoBox : public BoxViewBase {
public:
    enum enum_ItemType : int {
        ITEM_GOODS_USE = 1,
        ITEM_COIN = 2,
        ITEM_TIME = 3,
        ITEM_GOODS_RECOVERY = 4,
        ITEM_ELEVATOR_COINS = 5,
    };
    static const std::map<int, std::string>& itemTemplates();
    static constexpr int kSlotCount = 5;

    static UserInfoBox* create() { return engine::create<UserInfoBox>(); }
    const char* typeName() const override { return "UserInfoBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;
    virtual void onBtnClick(engine::ui::Widget* sender);

    void onUpdate();
    // The text a bonus of that kind shows ("-5%", "+3").
    static std::string bonusText(int kind, int value);

private:
    engine::Node* _root = nullptr;
};
