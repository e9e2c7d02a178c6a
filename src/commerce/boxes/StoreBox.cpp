/*
 * Shows the mall's offers as a scrolling list and passes a tap on an offer to the mall controller.
 * StoreBox holds the tabs and builds a new StoreBoxScrollView whenever the tab changes or the mall
 * reports a purchase; the list turns the configured points or the mall's records into ItemData
 * entries and clones a row template for each. Rows keep an id and not a record, so each fill looks
 * the record up again. A tap runs from the row's button through the list's call-back to
 * StoreBox::onItemClick, which picks the controller call by list type.
 */
#include "commerce/boxes/StoreBox.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "commerce/AdsController.h"
#include "commerce/MallController.h"
#include "commerce/MallInfo.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "player/Models.h"
#include "residents/views/ResidentBoneView.h"
#include "residents/views/ResidentView.h"
#include "tower/ResidentInfo.h"

namespace {

constexpr float kDesignWidth = 1080;
constexpr float kRowGapOfWidth = 0.0092F;
constexpr float kResidentScale = 0.8F;
constexpr int kNoBonus = 0;

// Gives null for a null root, a missing name and a node of another type alike, so callers need a
// single check and a layout without the widget just leaves that part unfilled.
template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = seek<engine::ui::Text>(root, name)) label->setText(text);
}

float windowWidth() {
    // Without a view the design width stands in, which makes the row gap 0.0092 * 1080, just under
    // 10.
    const engine::View* view = engine::Director::instance().view();
    return view ? view->frameSize().width : kDesignWidth;
}

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

// The diamonds of a pack or a free point: the count of its first reward.
long long diamondsOf(const IAPPointCfg& point) {
    // A point without a first reward is a data error. Nothing here catches the exception, so it
    // ends the row's fill and the update that asked for it.
    if (point.reward.empty() || !point.reward.front()) throw std::out_of_range(kCfgKeyNotFound);
    return static_cast<long long>(point.reward.front()->count);
}

const std::map<int, IAPPointCfg*>& freePoints() {
    // The empty static map lets the function return a reference even before the purchase
    // configuration is there; callers then simply loop over nothing.
    static const std::map<int, IAPPointCfg*> none;
    return Configures::iap ? Configures::iap->free : none;
}

const std::map<int, IAPPointCfg*>& diamondPacks() {
    static const std::map<int, IAPPointCfg*> none;
    return Configures::iap ? Configures::iap->diamond : none;
}

// The record of that id, null when the map no longer holds it.
template <class T>
T* findIn(const std::map<int, T*>& records, int id) {
    auto it = records.find(id);
    return it != records.end() ? it->second : nullptr;
}

}  // namespace

// ---- list ----

const std::map<int, std::string>& StoreBoxScrollView::buffTemplates() {
    static const std::map<int, std::string> names = {
        {1, "item_buff_goods_use"},      {2, "item_buff_coin"},           {3, "item_buff_time"},
        {4, "item_buff_goods_recovery"}, {5, "item_buff_elevator_coins"},
    };
    return names;
}

std::string StoreBoxScrollView::buffText(const FasciaDecorateCfg& cfg) {
    char text[32];
    // The sign comes from the kind of effect and not from the number, whose own sign abs drops.
    // Effect 1 with num -20 and percent set gives "-20%", effect 2 with num 15 and no percent
    // gives "+15".
    const bool minus = cfg.effect == 1 || cfg.effect == 3;
    std::snprintf(text, sizeof text, minus ? "-%d" : "+%d", std::abs(cfg.num));
    std::string out = text;
    if (cfg.percent) out += "%";
    return out;
}

std::string StoreBoxScrollView::priceText(const IAPPointCfg& point) {
    if (!point.priceText.empty()) return point.priceText;
    return configuredPriceText(point.cost);
}

StoreBoxScrollView* StoreBoxScrollView::create(engine::Size size, engine::Node* templatesRoot) {
    return engine::create<StoreBoxScrollView>(size, templatesRoot);
}

StoreBoxScrollView::~StoreBoxScrollView() {
    // The timer's call-back holds a bare this, so it has to be stopped before the list is gone.
    TimerManager::getInstance()->stop(_timerId);
    _timerId = 0;
    clearData();
}

bool StoreBoxScrollView::init() {
    if (!engine::Node::init()) return false;
    _employeeTemplate = seek<engine::ui::Widget>(_templates, "item_buyEmployee");
    _clothesTemplate = seek<engine::ui::Widget>(_templates, "item_buyClothes");
    _diamondTemplate = seek<engine::ui::Widget>(_templates, "item_buyDiamond");
    _freeTemplate = seek<engine::ui::Widget>(_templates, "item_freeDiamond");
    // The templates are part of the visible layout, so they are hidden here and each row clone is
    // made visible again. The buff templates get the same treatment; updateDecorateItem shows
    // their clones.
    for (engine::Node* t : {_employeeTemplate, _clothesTemplate, _diamondTemplate, _freeTemplate}) show(t, false);
    for (auto& [kind, name] : buffTemplates()) show(seek(_templates, name.c_str()), false);
    setContentSize(_size);
    setName("TabView");
    _timerId =
        TimerManager::getInstance()->alloc([this](void*) { onTimer(); }, 1.0F, 0.0F, TimerManager::REPEAT_FOREVER);
    return true;
}

void StoreBoxScrollView::clearData() {
    // The list holds the reference each ItemData got from new, so it is given back here before the
    // pointers are dropped.
    for (ItemData* item : _items) item->release();
    _items.clear();
}

// Takes a ListType, while the entries it makes carry a RowKind: the recharge list mixes free and
// diamond rows, so the two numberings must not be swapped. An unknown list type leaves the list
// empty.
void StoreBoxScrollView::updateView(int kind) {
    clearData();
    _listType = kind;
    // The list view is made on the first call and used again later; updateListView empties it
    // before it is refilled.
    if (!_listView) {
        _listView = engine::ui::ListView::create();
        _listView->setDirection(engine::ui::ScrollView::Direction::Vertical);
        _listView->setContentSize(_size);
        _listView->setTouchEnabled(true);
        _listView->setScrollBar(false);
        _listView->setBounce(true);
        _listView->setItemGap(kRowGapOfWidth * windowWidth());
        addChild(_listView);
    }
    auto add = [this](int id, int row) { _items.push_back(new ItemData(id, row)); };
    switch (kind) {
    case LIST_RECHARGE:
        // Free points go in first and so stand above the diamond packs. Within each group the
        // map's order applies, which is by rising id.
        for (auto& [id, point] : freePoints()) add(id, ROW_FREE);
        for (auto& [id, point] : diamondPacks()) add(id, ROW_DIAMOND);
        break;
    case LIST_DECORATIONS:
        if (Models::mall)
            for (auto& [id, record] : Models::mall->getShopDecorations()) add(id, ROW_DECORATION);
        break;
    case LIST_RESIDENTS:
        if (Models::mall)
            for (auto& [id, record] : Models::mall->getShopResidents()) add(id, ROW_RESIDENT);
        break;
    default: break;
    }
    updateListView();
}

engine::ui::Widget* StoreBoxScrollView::templateOf(int kind) const {
    switch (kind) {
    case ROW_RESIDENT: return _employeeTemplate;
    case ROW_DECORATION: return _clothesTemplate;
    case ROW_DIAMOND: return _diamondTemplate;
    case ROW_FREE: return _freeTemplate;
    default: return nullptr;
    }
}

void StoreBoxScrollView::updateListView() {
    if (!_listView) return;
    _listView->removeAllItems();
    for (std::size_t i = 0; i < _items.size(); ++i) {
        ItemData* item = _items[i];
        engine::ui::Widget* source = templateOf(item->getKind());
        engine::ui::Widget* row = source ? ViewHelper::cloneWidget(source) : nullptr;
        // A kind without a template, or a clone that failed, leaves its offer without a row; the
        // others are still built.
        if (!row) continue;
        row->setAnchor({0, 0});
        row->setVisible(true);
        row->setPosition(0, 0);
        if (auto* buy = seek<engine::ui::Widget>(row, "btn_buy")) {
            buy->setTouchEnabled(true);
            buy->setTag(item->getKind());
            // The button carries the item for onItemBtnClick, and the row carries the same item
            // for the update methods.
            buy->setUserObject(item);
            ViewHelper::btnAddClickEventListener(
                buy, [this](engine::ui::Widget* sender) { onItemBtnClick(sender); }, "btn_normal", false);
        }
        // The row goes in under its item's index, because onTimer uses that index to find the row
        // again.
        _listView->insertItem(row, static_cast<int>(i));
        // This must come before the switch: each update method reads its id from the row's user
        // object and returns without filling anything when there is none.
        row->setUserObject(item);
        switch (item->getKind()) {
        case ROW_RESIDENT: updateResidentItem(row); break;
        case ROW_DECORATION: updateDecorateItem(row); break;
        case ROW_DIAMOND: updateRechargeItem(row); break;
        case ROW_FREE: updateFreeItem(row); break;
        default: break;
        }
    }
}

// Finds the resident's record by the row's id and returns early when the mall no longer offers it.
// The figure, the name, the two star bars, the dream job and the price are then filled from the
// resident's configuration and the record's cost.
void StoreBoxScrollView::updateResidentItem(engine::ui::Widget* row) {
    auto* item = dynamic_cast<ItemData*>(row->userObject());
    auto* record = item && Models::mall ? findIn(Models::mall->getShopResidents(), item->getId()) : nullptr;
    if (!record || !record->resident) return;
    ResidentInfo* resident = record->resident;
    ResidentCfg* cfg = resident->getResidentCfg();
    if (!cfg) return;
    if (engine::Node* holder = seek(row, "ico_employee")) {
        holder->removeAllChildren();
        // Of its own: the mall's records are rebuilt whenever the mall is opened or refreshed.
        if (auto* figure = engine::create<ResidentView>(std::make_unique<ResidentInfo>(resident->getResidentCfg()))) {
            figure->entryState(ResidentView::STATE_BOX);
            figure->setScale(kResidentScale);
            holder->addChild(figure);
        }
    }
    if (auto* name = seek<engine::ui::Text>(row, "lb_name")) ViewHelper::setResidentNameTxt(name, *cfg);
    const float maxLevel = Configures::system ? static_cast<float>(Configures::system->residentMaxLevel) : 0.0F;
    // The bars take percentages: level 3 of a maximum of 5 fills 60. With no system configuration,
    // or a maximum of 0, the bars stay empty instead of dividing by zero.
    auto stars = [maxLevel](int level) { return maxLevel > 0 ? static_cast<float>(level) / maxLevel * 100.0F : 0.0F; };
    if (auto* bar = seek<engine::ui::LoadingBar>(row, "ico_star_in")) bar->setPercent(stars(cfg->buyer));
    if (auto* bar = seek<engine::ui::LoadingBar>(row, "ico_star_out")) bar->setPercent(stars(cfg->seller));
    if (engine::Node* holder = seek(row, "ico_dreamJob")) {
        holder->removeAllChildren();
        if (engine::Sprite* icon = ViewHelper::getIndustryIcon(cfg->dream_industry)) {
            const engine::Size size = holder->contentSize();
            icon->setPosition(size.width / 2, size.height / 2);
            holder->addChild(icon);
        }
    }
    setText(row, "lb_dreamJob", cfgAt(Configures::floors, cfg->dream_job)->name);
    if (record->getCfg()) setText(row, "lb_num", std::to_string(record->getCfg()->cost));
}

void StoreBoxScrollView::updateDecorateItem(engine::ui::Widget* row) {
    auto* item = dynamic_cast<ItemData*>(row->userObject());
    auto* record = item && Models::mall ? findIn(Models::mall->getShopDecorations(), item->getId()) : nullptr;
    if (!record || !record->cfg) return;
    FasciaDecorateCfg* cfg = record->cfg;
    if (engine::Node* holder = seek(row, "ico_clothes")) {
        if (auto* portrait = ResidentBoneView::create(cfg->bone, cfg)) holder->addChild(portrait);
    }
    setText(row, "lb_name_clothes", cfg->name);
    setText(row, "lb_explainOfchothes1", cfg->des);
    setText(row, "lb_num", std::to_string(cfg->cost));
    if (engine::Node* clock = seek(row, "ico_clock")) {
        clock->removeAllChildren();
        // Kind 0 is a decoration without a bonus: nothing to show. Any other unknown kind is a
        // data error.
        if (cfg->effect == kNoBonus) return;
        // The effect number selects the template's name, so effect 2 clones item_buff_coin. The
        // return above ends the whole method, so anything added for decorations without a bonus
        // has to go before the clock part.
        const std::string& name = cfgAt(buffTemplates(), cfg->effect);
        auto* source = seek<engine::ui::Widget>(_templates, name.c_str());
        if (engine::ui::Widget* buff = source ? ViewHelper::cloneWidget(source) : nullptr) {
            buff->setVisible(true);
            buff->setPosition(0, 0);
            clock->addChild(buff);
            setText(buff, "lb_num_buff", buffText(*cfg));
        }
    }
}

void StoreBoxScrollView::updateRechargeItem(engine::ui::Widget* row) {
    auto* item = dynamic_cast<ItemData*>(row->userObject());
    IAPPointCfg* point = item ? findIn(diamondPacks(), item->getId()) : nullptr;
    if (!point) return;
    setText(row, "lb_num_diamond", priceText(*point));
    if (engine::Node* holder = seek(row, "point_diamond")) {
        holder->removeAllChildren();
        if (engine::ui::Widget* icon = getDiamondIcon(point->id)) {
            holder->addChild(icon);
            setText(icon, "lb_d_num", std::to_string(diamondsOf(*point)));
        }
    }
    if (engine::Node* badge = seek(row, "discount_bg")) {
        // The badge is hidden first and comes back for an addition of 1 or more. Exactly 100 shows
        // dis_hundred, while any other positive value shows dis_sixty, whatever its size.
        badge->setVisible(false);
        const int addition = Controllers::mall ? Controllers::mall->getPayAddition(point->id) : 0;
        if (addition >= 1) {
            badge->setVisible(true);
            show(seek(badge, "dis_hundred"), addition == 100);
            show(seek(badge, "dis_sixty"), addition != 100);
        }
    }
}

// Runs when the row is built and again on each timer tick, so it sets both states of the button
// and labels every time and adds no nodes.
void StoreBoxScrollView::updateFreeItem(engine::ui::Widget* row) {
    auto* item = dynamic_cast<ItemData*>(row->userObject());
    IAPPointCfg* point = item ? findIn(freePoints(), item->getId()) : nullptr;
    if (!point) return;
    const int64_t paid = Models::mall ? Models::mall->getPayTimestamp(point->id) : 0;
    // Seconds until the point can be taken again. With an interval of 3600, a last time of 1000
    // and a clock at 1600, 3000 are left. A point never taken has a time of 0, which puts the end
    // of any ordinary interval far in the past.
    const int64_t left = point->interval + paid - nowSeconds();
    const bool ready = left < 1;
    const bool ad = Controllers::ads && Controllers::ads->checkEnable(Utils::translate<int>(point->code), true);
    if (auto* buy = seek<engine::ui::Widget>(row, "btn_buy")) {
        // The button needs both the end of the cool-down and an available ad, while the labels
        // follow the cool-down alone. A row can therefore show lb_free with its button still off.
        buy->setTouchEnabled(ad && ready);
        buy->setBright(ad && ready);
    }
    show(seek(row, "lb_free"), ready);
    show(seek(row, "lb_left_time"), left > 0);
    setText(row, "lb_d_num", std::to_string(diamondsOf(*point)));
    if (left >= 0) setText(row, "lb_left_time", Utils::timeSplit(static_cast<long>(left)));
}

engine::ui::Widget* StoreBoxScrollView::getDiamondIcon(int packId) {
    char name[64];
    // Pack 3 asks for the template ico_diamond3. A pack without a template of its own gets null,
    // and its row then shows neither icon nor diamond count.
    std::snprintf(name, sizeof name, "%s%d", "ico_diamond", packId);
    auto* source = seek<engine::ui::Widget>(_templates, name);
    engine::ui::Widget* icon = source ? ViewHelper::cloneWidget(source) : nullptr;
    if (icon) icon->setPosition(0, 0);
    return icon;
}

void StoreBoxScrollView::onItemBtnClick(engine::ui::Widget* button) {
    auto* item = button ? dynamic_cast<ItemData*>(button->userObject()) : nullptr;
    // The call is made through a copy because a purchase can rebuild the list while it runs:
    // StoreBox then sets _clickCallback to null, which would destroy the function being executed.
    ClickCallback callback = _clickCallback;
    if (callback && item) callback(this, item->getId());
}

void StoreBoxScrollView::onTimer() {
    if (!_listView) return;
    for (std::size_t i = 0; i < _items.size(); ++i) {
        // Other kinds have no cool-down, so their rows keep what updateListView gave them.
        if (_items[i]->getKind() != ROW_FREE) continue;
        if (engine::ui::Widget* row = _listView->item(static_cast<int>(i))) updateFreeItem(row);
    }
}

// ---- box ----

const std::vector<std::string>& StoreBox::tabNames() {
    // The order matters: init fills _tabs in this order and showBox picks tabs by index, 0 for
    // residents and 2 for recharge. The names must also match those compared in
    // StoreBox::updateListView.
    static const std::vector<std::string> names = {"check_employee", "check_redecoration", "check_recharge"};
    return names;
}

bool StoreBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("mall.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    for (const std::string& name : tabNames()) {
        auto* tab = seek<engine::ui::CheckBox>(root, name.c_str());
        // Failing here when a tab is missing means that a box that came through init holds all
        // three, which the at(0) and at(2) calls in showBox depend on.
        if (!tab) return false;
        tab->setEventHandler([this](engine::ui::Widget* sender, int event) {
            onCheckBoxEvent(dynamic_cast<engine::ui::CheckBox*>(sender), event);
        });
        tab->setSelected(false);
        _tabs.push_back(tab);
    }
    return true;
}

void StoreBox::showBox(int, bool recharge) {
    BoxViewBase::showBox();
    engine::Node* root = seek(_widgetRoot, "root");
    show(seek(root, "title"), !recharge);
    show(seek(root, "title_pay"), recharge);
    // Recharge hides all the tabs and works on the third, so the player cannot leave that list.
    // Otherwise the first two stay in view and the recharge tab is hidden. The list is built only
    // if selectTab reports a change.
    if (recharge) {
        for (engine::ui::CheckBox* tab : _tabs) tab->setVisible(false);
        if (selectTab(_tabs.at(2))) updateListView();
    } else {
        if (selectTab(_tabs.at(0))) updateListView();
        _tabs.at(2)->setVisible(false);
    }
    auto* manager = NotificationManager::getInstance();
    // Earlier observers of this box are dropped first, so showing it again does not make one
    // purchase trigger several rebuilds.
    manager->removeObserverAll(this);
    auto* impl = manager->getImpl(MallStatus_DecorationBought);
    for (MallStatus status : {MallStatus_DecorationBought, MallStatus_NoviceGiftBought, MallStatus_ResidentBought,
                              MallStatus_PayTimeStored}) {
        impl->addObserver(
            status, [this](const MallStatus&, MallInfo*, const MallEvent&) { onUpdate(); }, this, Models::mall,
            PRIORITY_NORMAL);
    }
}

bool StoreBox::selectTab(engine::ui::CheckBox* tab) {
    if (!tab || tab == _selectedTab) {
        // The mark is set again even without a change, since a tap may have cleared it. The false
        // result saves the caller from rebuilding a list that is already shown.
        if (tab) tab->setSelected(true);
        return false;
    }
    if (_selectedTab) _selectedTab->setSelected(false);
    tab->setSelected(true);
    _selectedTab = tab;
    return true;
}

void StoreBox::onCheckBoxEvent(engine::ui::CheckBox* box, int event) {
    if (!box) return;
    if (event == engine::ui::CheckBox::Unselected) {
        // Tapping the selected tab unchecks it, so it is checked again: the tabs act as a radio
        // group with one always chosen.
        box->setSelected(true);
    } else if (event == engine::ui::CheckBox::Selected) {
        onCheckboxClick(box);
    }
}

void StoreBox::onCheckboxClick(engine::ui::CheckBox* box) {
    if (selectTab(box)) updateListView();
}

// Rebuilds the list directly and not through selectTab, which would report no change for the
// current tab although the offers behind it have changed.
void StoreBox::onUpdate() {
    if (!_selectedTab) return;
    _selectedTab->setSelected(true);
    updateListView();
}

void StoreBox::updateListView() {
    if (_listView) {
        // A purchase from one of its rows rebuilds the list inside that row's tap: the old list
        // goes at the end of the frame, not under its own handler.
        _listView->retain();
        _listView->removeFromParent();
        _listView->setClickCB(nullptr);
        _listView->autorelease();
        _listView = nullptr;
    }
    engine::Node* root = seek(_widgetRoot, "root");
    engine::Node* container = seek(root, "container_list");
    if (!container) return;
    _listView = StoreBoxScrollView::create(container->contentSize(), root);
    if (!_listView) return;
    container->addChild(_listView);
    _listView->setClickCB([this](StoreBoxScrollView* list, int id) { onItemClick(list, id); });
    // Residents are the default, used for the first tab and also when no tab is selected.
    int kind = StoreBoxScrollView::LIST_RESIDENTS;
    const std::string& name = _selectedTab ? _selectedTab->name() : std::string();
    if (name == "check_redecoration") kind = StoreBoxScrollView::LIST_DECORATIONS;
    else if (name == "check_recharge") kind = StoreBoxScrollView::LIST_RECHARGE;
    _listView->updateView(kind);
}

void StoreBox::onItemClick(StoreBoxScrollView* list, int id) {
    if (!list || !Controllers::mall) return;
    switch (list->getListType()) {
    case StoreBoxScrollView::LIST_RECHARGE:
        // The recharge list mixes two kinds of offer and the call-back brings only the id, so the
        // free points are searched first. An id found there goes to the free path, any other to
        // the paid one.
        if (freePoints().count(id)) Controllers::mall->clickFreeDiamond(this, id);
        else Controllers::mall->clickDiamond(this, id);
        break;
    case StoreBoxScrollView::LIST_DECORATIONS: Controllers::mall->clickPurchaseDecoration(this, id); break;
    case StoreBoxScrollView::LIST_RESIDENTS: Controllers::mall->clickPurchaseResident(this, id); break;
    default: break;
    }
}

void StoreBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
