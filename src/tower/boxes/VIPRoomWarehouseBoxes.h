#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "framework/BoxViewBase.h"

class ResidentInfo;
class VIPRoomInfo;

// The VIP room's six guest slots with the stored guests, and buying the room or a slot (1020).
class VIPRoomBox : public BoxViewBase {
public:
    enum ItemType { ITEM_GUEST = 0, ITEM_EMPTY = 1, ITEM_LOCKED = 2 };

    static VIPRoomBox* create() { return engine::create<VIPRoomBox>(); }
    const char* typeName() const override { return "VIPRoomBox"; }
    bool init() override;
    void showBox() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void onBtnClick(engine::ui::Widget* sender);
    virtual void onItemClick(engine::ui::Widget* sender);

    void onUpdate();
    void updateAllItem();
    void updateBtnStat();

    static const std::vector<std::string>& slotNames();

private:
    engine::ui::Widget* getItem(ItemType type, ResidentInfo* guest);

    std::vector<engine::Node*> _slots;
    engine::ui::Widget* _item = nullptr;
    VIPRoomInfo* _room = nullptr;
};

// Asks whether a VIP guest who just arrived is used now or kept in the VIP room (1006). The
// call-backs close it.
class VIPTipsBox : public BoxViewBase {
public:
    using Callback = std::function<void(void*)>;

    static VIPTipsBox* create() { return engine::create<VIPTipsBox>(); }
    const char* typeName() const override { return "VIPTipsBox"; }
    bool init() override;

    using BoxViewBase::showBox;
    virtual void showBox(const std::string& text, Callback use, Callback keep);
    virtual void onUseClick(engine::ui::Widget* sender);
    virtual void onSaveClick(engine::ui::Widget* sender);

private:
    engine::ui::Text* _text = nullptr;
    Callback _use;
    Callback _keep;
};

// The warehouse's level, capacity and production and what the next level costs (1011).
class WarehouseBox : public BoxViewBase {
public:
    static WarehouseBox* create() { return engine::create<WarehouseBox>(); }
    const char* typeName() const override { return "WarehouseBox"; }
    bool init() override;
    void showBox() override;
    void onButtonClick(engine::ui::Widget* sender) override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void updateView();
    void onUpgrade();

    static constexpr engine::Colour kShortColour{255, 0, 0, 255};

private:
    engine::Colour _normalColour;
    float _countFontSize = 0;  // the layout's size of the counts held; 0 until read
};
