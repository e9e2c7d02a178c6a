#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/ui/ScrollView.h"
#include "framework/BoxViewBase.h"
#include "tower/ShopInfo.h"

class ShopInfo;
class FloorCfg;

// A shop's values at this and the next level with the upgrade price, its exhibitions with their
// income bonus and the exhibition level-up panel (1032).
class ShopUpgradeBoxView : public BoxViewBase {
public:
    static constexpr int kMaxExhibitionLevel = ShopInfo::kMaxExhibitionLevel;

    static ShopUpgradeBoxView* create() { return engine::create<ShopUpgradeBoxView>(); }
    const char* typeName() const override { return "ShopUpgradeBoxView"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void onButtonClick(engine::ui::Widget* sender) override;

    using BoxViewBase::showBox;
    // The shop floor with that uid.
    virtual void showBox(int floorUid);

    void updateUpgradeContainer();
    void updateExhibitionContainer();
    void onItemClick(int slot);
    void showStuffUpgradeContainer(int prop, int level, int slot);
    void onUpgrade();
    void onExhibitionUpgrade(int slot);

    static const std::vector<std::string>& slotNames();
    static const std::vector<std::string>& industryBackgrounds();
    static constexpr engine::Colour kShortColour{255, 0, 0, 255};

private:
    engine::ui::Widget* getStuffContainer(FloorCfg* cfg, int prop, int level, int slot);
    void playEffect(const char* name, engine::Vec2 at, bool closePanelAfter);
    // The shop, or null with the box closed once the shop has gone.
    ShopInfo* shop();

    int _shopUid = 0;
    engine::Node* _root = nullptr;
    engine::ui::Widget* _upgrade = nullptr;
    engine::ui::Widget* _upgradeFree = nullptr;
    engine::ui::Widget* _levelUpButton = nullptr;
    engine::ui::Widget* _stuff = nullptr;
    engine::Node* _levelUp = nullptr;
    std::map<int, engine::ui::Widget*> _industryBackgrounds;
    bool _freeUpgrade = false;
};

// The other members of a shop's cooperation group with their states, and the group's bonus
// (1016). Shows the state at the moment it opened.
class CooperateShopBox : public BoxViewBase {
public:
    static CooperateShopBox* create() { return engine::create<CooperateShopBox>(); }
    const char* typeName() const override { return "CooperateShopBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;

    using BoxViewBase::showBox;
    // The shop floor with that uid.
    virtual void showBox(int shopUid);
    virtual void onBtnClick(engine::ui::Widget*) {}

private:
    engine::Node* _root = nullptr;
    engine::ui::ListView* _list = nullptr;
    engine::ui::Widget* _item = nullptr;
};
