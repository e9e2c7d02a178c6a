#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxViewBase.h"

class FasciaDecorateCfg;
class IAPPointCfg;

// The mall's offer list: one row per offer cloned from the box layout's row templates; the
// free-diamond rows count their cool-down down every second.
class StoreBoxScrollView : public engine::Node {
public:
    enum ListType : int { LIST_RESIDENTS = 1, LIST_DECORATIONS = 2, LIST_RECHARGE = 3 };
    enum RowKind : int { ROW_RESIDENT = 1, ROW_DECORATION = 2, ROW_DIAMOND = 3, ROW_FREE = 4 };
    using ClickCallback = std::function<void(StoreBoxScrollView* list, int id)>;

    // One offer: the resident, decoration or purchase point id. Its record is looked up when
    // the row is filled: the mall makes its records anew while the box is open.
    class ItemData : public engine::Object {
    public:
        ItemData(int id, int kind) : _id(id), _kind(kind) {}
        const char* typeName() const override { return "StoreBoxScrollView::ItemData"; }
        int getId() const { return _id; }
        int getKind() const { return _kind; }

    private:
        int _id;
        int _kind;
    };

    static StoreBoxScrollView* create(engine::Size size, engine::Node* templatesRoot);
    StoreBoxScrollView(engine::Size size, engine::Node* templatesRoot) : _size(size), _templates(templatesRoot) {}
    ~StoreBoxScrollView() override;
    const char* typeName() const override { return "StoreBoxScrollView"; }
    bool init() override;

    void setClickCB(const ClickCallback& callback) { _clickCallback = callback; }
    void updateView(int kind);
    void updateListView();
    void onTimer();
    void onItemBtnClick(engine::ui::Widget* button);
    void updateResidentItem(engine::ui::Widget* row);
    void updateDecorateItem(engine::ui::Widget* row);
    void updateRechargeItem(engine::ui::Widget* row);
    void updateFreeItem(engine::ui::Widget* row);
    engine::ui::Widget* getDiamondIcon(int packId);
    void clearData();

    // The bonus text of a decoration: less use and time are minus, the rest plus.
    static std::string buffText(const FasciaDecorateCfg& cfg);
    // The price a pack shows: the store's text, else the configured cost.
    static std::string priceText(const IAPPointCfg& point);
    static const std::map<int, std::string>& buffTemplates();

    int getListType() const { return _listType; }
    const std::vector<ItemData*>& getItems() const { return _items; }
    engine::ui::ListView* getListView() const { return _listView; }
    int getTimerId() const { return _timerId; }

private:
    engine::ui::Widget* templateOf(int kind) const;

    engine::ui::ListView* _listView = nullptr;
    int _timerId = 0;
    engine::Size _size;
    engine::Node* _templates = nullptr;
    int _listType = LIST_RESIDENTS;
    std::vector<ItemData*> _items;
    ClickCallback _clickCallback;
    engine::ui::Widget* _employeeTemplate = nullptr;
    engine::ui::Widget* _clothesTemplate = nullptr;
    engine::ui::Widget* _diamondTemplate = nullptr;
    engine::ui::Widget* _freeTemplate = nullptr;
};

// The mall box: shop residents and decorations on two tabs, or, opened to recharge, the
// free-diamond points and the diamond packs under the pay title.
class StoreBox : public BoxViewBase {
public:
    static StoreBox* create() { return engine::create<StoreBox>(); }
    StoreBox() = default;
    ~StoreBox() override = default;
    const char* typeName() const override { return "StoreBox"; }

    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    using BoxViewBase::showBox;
    virtual void showBox(int tab, bool recharge);

    void onCheckBoxEvent(engine::ui::CheckBox* box, int event);
    void onCheckboxClick(engine::ui::CheckBox* box);
    void onUpdate();
    void onItemClick(StoreBoxScrollView* list, int id);
    void updateListView();

    static const std::vector<std::string>& tabNames();

    const std::vector<engine::ui::CheckBox*>& getTabs() const { return _tabs; }
    engine::ui::CheckBox* getSelectedTab() const { return _selectedTab; }
    StoreBoxScrollView* getListView() const { return _listView; }

private:
    // False when the tab was selected already.
    bool selectTab(engine::ui::CheckBox* tab);

    std::vector<engine::ui::CheckBox*> _tabs;
    engine::ui::CheckBox* _selectedTab = nullptr;
    StoreBoxScrollView* _listView = nullptr;
};
