/*
 * Shows one house floor as a list of bed rows, with a row for buying one more bed and a hint on
 * the recruit button. The box keeps the floor's uid rather than a pointer and looks the house up
 * again for clicks and redraws, so a house that has gone closes the box instead of being used.
 * showBox decides the free or paid offer, fills the list and then registers observers: house
 * events rebuild the list, resident events only refresh the hint. Rows are clones of hidden
 * widgets in the layout, and a row's tag carries its bed index to the click handler.
 */
#include "tower/boxes/HouseBoxView.h"

#include "tower/boxes/BoxWidgets.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "tower/ResidentInfo.h"
#include "tower/ControllerHelpers.h"
#include "tower/HouseController.h"
#include "tower/HouseInfo.h"
#include "tower/ShopInfo.h"
#include "tower/ResidentRegister.h"
#include "tower/TowerStatus.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

constexpr int kTextNoJob = 20001;
constexpr FigureState kResidentViewState = FigureState::Box;

// Maps a button's name to its click sound. The two expand buttons are not listed because they sit
// inside templates that get cloned; updateListView wires them on each clone instead.
const std::map<std::string, const char*>& buttons() {
    static const std::map<std::string, const char*> names = {
        {"btn_redecorate", "btn_normal"}, {"btn_movefloor", "btn_normal"}, {"btn_recurit", "btn_normal"}};
    return names;
}

// A missing maximum (0) gives an empty bar instead of a division by zero. For example, 3 of 12
// gives 25.
float percentOf(int value, int max) {
    return max > 0 ? static_cast<float>(value) / static_cast<float>(max) * 100.0F : 0;
}

// The industry icon centred in its holder, which loses what it held.
void putIndustryIcon(engine::Node* holder, int industry) {
    if (!holder) return;
    holder->removeAllChildren();
    // An industry without an icon leaves the holder empty, since the old content is already gone
    // by now.
    if (engine::Sprite* icon = ViewHelper::getIndustryIcon(industry)) {
        const engine::Size size = holder->contentSize();
        icon->setPosition(size.width / 2, size.height / 2);
        holder->addChild(icon);
    }
}

}  // namespace

bool HouseBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("house.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "house box: layout house.csb missing");
        return false;
    }
    initCloseBtn();
    engine::Node* root = child(_widgetRoot, "root");
    _list = child<engine::ui::ListView>(root, "list_item");
    _title = child(root, "titleOfWindow");
    _item = child<engine::ui::Widget>(root, "item");
    _itemFree = child<engine::ui::Widget>(root, "item_free");
    _expand = child<engine::ui::Widget>(root, "container_expand");
    _expandFree = child<engine::ui::Widget>(root, "container_expand_free");
    // Later methods use these six pointers without checking them, so init must fail here if one is
    // missing.
    if (!_list || !_title || !_item || !_itemFree || !_expand || !_expandFree) {
        engine::logTag(engine::LogLevel::Error, "box", "house.csb lacks a widget it needs");
        return false;
    }
    _list->removeAllItems();
    // The gap scales with the window: a width of 1000 gives 9.2.
    _list->setItemGap(engine::Director::instance().windowSize().width * 0.0092F);
    // These four are only templates for cloning. They stay hidden, and each clone is made visible
    // by the code that takes it.
    for (engine::Node* t : {static_cast<engine::Node*>(_item), static_cast<engine::Node*>(_itemFree),
                            static_cast<engine::Node*>(_expand), static_cast<engine::Node*>(_expandFree)})
        t->setVisible(false);
    for (const auto& [name, sound] : buttons()) {
        if (auto* button = child<engine::ui::Widget>(root, name.c_str()))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, sound, true);
    }
    // Puts the recruit hint in its right state from the start; afterwards it changes only on
    // resident events.
    onHREvent();
    return true;
}

void HouseBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Use this for work on a box that is already open, because a failed lookup also closes the box.
// Callers must stop on null.
HouseInfo* HouseBoxView::house() { return subjectOrClose(towerctl::floorByUid<HouseInfo>(_houseUid)); }

void HouseBoxView::showBox(int floorUid) {
    _houseUid = floorUid;
    // Looked up directly rather than through house(), because the box is not open yet and there is
    // nothing to close. On failure it returns before the base class shows anything.
    HouseInfo* h = towerctl::floorByUid<HouseInfo>(floorUid);
    if (!h) {
        engine::logTag(engine::LogLevel::Error, "box", "house box shown without a house");
        return;
    }
    BoxViewBase::showBox();
    // Must be settled before updateListView, which picks the free or the paid expand row by this
    // flag. With no house controller the paid row is used.
    _adsExpand = Controllers::house && Controllers::house->checkAdsExpand(h);
    updateListView();
    updateExpendBtn();
    // Clears the name from an earlier showing so that two names never overlap.
    _title->removeAllChildren();
    if (FloorCfg* cfg = h->getFloorCfg()) {
        if (engine::Sprite* name = ViewHelper::getBoxFloorNameView(static_cast<unsigned long>(cfg->id)))
            _title->addChild(name);
    }
    // One channel serves all three house codes, and the house is passed as the subject. Hiring,
    // expelling and expanding all change the beds, so each of them rebuilds the whole list.
    auto* nm = NotificationManager::getInstance();
    auto* houses = nm->getImpl(HouseStatus_Employed);
    for (HouseStatus code : {HouseStatus_Employed, HouseStatus_Expelled, HouseStatus_Expanded})
        houses->addObserver(
            code, [this](const HouseStatus&, FloorInfoBase*, const HouseEvent&) { updateListView(); }, this, h,
            PRIORITY_NORMAL);
    // Resident events carry the human resource record as their subject, not the house, so they
    // need a registration of their own. They touch only the recruit hint.
    HumanResourceInfo* hr = ResidentRegisterPort::get().humanResources();
    auto* residents = nm->getImpl(HRStatus_Expelled);
    for (HRStatus code : {HRStatus_Expelled, HRStatus_Employed, HRStatus_Generated})
        residents->addObserver(
            code, [this](const HRStatus&, HumanResourceInfo*, const HREvent&) { onHREvent(); }, this, hr,
            PRIORITY_NORMAL);
}

// One handler serves the fixed buttons and those on the cloned expand row, telling them apart by
// widget name. A clone therefore has to keep the name it has in the layout.
void HouseBoxView::onBtnClick(engine::ui::Widget* sender) {
    HouseController* c = Controllers::house;
    if (!sender || !c) return;
    HouseInfo* h = house();
    if (!h) return;
    const std::string& name = sender->name();
    if (name == "btn_redecorate") {
        c->clickRedecorateHouse(this, h);
    } else if (name == "btn_movefloor") {
        c->clickMoveHouse(this, h);
    } else if (name == "btn_recurit") {
        c->clickEmploy(this);
    } else if (name == "btn_expandBed_free") {
        c->clickExpandHouseWithAds(h);
        // The free offer is used up by this click, so the flag is cleared before the rebuild and
        // the paid row takes its place.
        _adsExpand = false;
        updateListView();
    } else if (name == "btn_expandBed") {
        c->clickExpandHouse(h);
    }
}

void HouseBoxView::onItemClick(engine::ui::Widget* item) {
    if (!item || !Controllers::house) return;
    // The tag is the bed index set by updateListView, and it is passed on for empty beds as well
    // as occupied ones.
    if (HouseInfo* h = house()) Controllers::house->clickBedGrid(this, h, item->tag());
}

// Rebuilds every row from the house's current beds, then adds an expand row if the house can still
// grow. Row pointers held from before the call must not be used afterwards.
void HouseBoxView::updateListView() {
    HouseInfo* h = house();
    if (!h) return;
    _list->removeAllItems();
    const std::vector<ResidentInfo*>& beds = h->getBeds();
    for (std::size_t i = 0; i < beds.size(); ++i) {
        // A null entry is an empty bed. It still gets a row, so row and bed indexes stay equal:
        // with beds {A, null, B} the tags are 0, 1 and 2, and B keeps tag 2.
        engine::ui::Widget* item = beds[i] ? getNormalItem(beds[i]) : _itemFree->clone();
        item->setVisible(true);
        item->setTouchEnabled(true);
        item->setClickHandler([this](engine::ui::Widget* sender) { onItemClick(sender); });
        item->setTag(static_cast<int>(i));
        _list->insertItem(item, static_cast<int>(i));
    }
    // The row this pointed to was removed with the old list. It has to be cleared before the early
    // return below, or updateExpendBtn would work on a stale row.
    _expandItem = nullptr;
    if (!h->getIsAbleToExpandCapacity()) return;
    const bool ads = _adsExpand;
    engine::ui::Widget* expand = (ads ? _expandFree : _expand)->clone();
    expand->setVisible(true);
    if (auto* button = child<engine::ui::Widget>(expand, ads ? "btn_expandBed_free" : "btn_expandBed"))
        btnAddClickEventListener(
            button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    _list->appendItem(expand);
    // Only the paid row shows a diamond price, so only that one is remembered for updateExpendBtn.
    if (!ads) {
        _expandItem = expand;
        updateExpendBtn();
    }
}

// Does nothing while there is no paid expand row, that is, when the house is at its capacity limit
// or the free offer is showing.
void HouseBoxView::updateExpendBtn() {
    if (!_expandItem) return;
    HouseInfo* h = house();
    if (!h) return;
    const bool can = h->getIsAbleToExpandCapacity();
    _expandItem->setVisible(can);
    if (can) setText(_expandItem, "lb_num_diamond", std::to_string(h->getExpandCostDiamondCount()));
}

// Builds a row from the template. Crowns, bars and figure are set first, because they also work
// for a resident without a config; names and job texts need one.
engine::ui::Widget* HouseBoxView::getNormalItem(ResidentInfo* resident) {
    engine::ui::Widget* item = _item->clone();
    item->setVisible(true);
    const ResidentCfg* c = resident->getResidentCfg();
    const bool job = resident->getIsDreamJob();
    showChild(item, "icoOfCrownGold", job);
    // The silver crown gives way to the gold one, so a resident in the dream job shows gold only.
    showChild(item, "icoOfCrownSilvery", !job && resident->getIsDreamIndustry());
    const int max = Configures::system ? Configures::system->residentMaxLevel : 0;
    if (auto* buyIn = child<engine::ui::LoadingBar>(item, "ico_star_buyIn"))
        buyIn->setPercent(percentOf(c ? c->buyer : 0, max));
    if (auto* sellOut = child<engine::ui::LoadingBar>(item, "ico_star_sellOut"))
        sellOut->setPercent(percentOf(c ? c->seller : 0, max));
    if (engine::Node* figure = child(item, "ico_employee")) {
        figure->removeAllChildren();
        if (engine::Node* view = boxwidgets::residentFigure(resident, kResidentViewState)) figure->addChild(view);
    }
    // Without a config the bars have been set to 0 and the remaining texts stay as the template
    // has them.
    if (!c) return item;
    if (auto* name = child<engine::ui::Text>(item, "lb_name")) ViewHelper::setResidentNameTxt(name, *c);
    putIndustryIcon(child(item, "ico_dreamJob"), c->dream_industry);
    // A dream job is the id of a floor config, so the job's name is that floor's name.
    setText(item, "txt_dreamJob", cfgAt(*Configures::floors, c->dream_job)->name);
    engine::Node* working = child(item, "ico_workingJob");
    if (working) working->removeAllChildren();
    ShopInfo* shop = resident->getShop();
    FloorCfg* shopCfg = shop ? shop->getFloorCfg() : nullptr;
    // A resident without a shop, or whose shop has no config, gets the fixed "no job" text and an
    // empty icon holder.
    if (!shopCfg) {
        setText(item, "txt_workingJob", cfgAt(Configures::infos, static_cast<InfoKey>(kTextNoJob)));
    } else {
        putIndustryIcon(working, shopCfg->industry);
        setText(item, "txt_workingJob", shopCfg->name);
    }
    return item;
}

// Keeps exactly one hint on the recruit button while fillBeds reports false, and none once it
// reports true.
void HouseBoxView::onHREvent() {
    engine::Node* root = child(_widgetRoot, "root");
    auto* recruit = child<engine::ui::Widget>(root, "btn_recurit");
    if (!recruit) return;
    const bool full = ResidentRegisterPort::get().fillBeds();
    if (full) {
        recruit->removeAllChildren();
        return;
    }
    // Resident events can come repeatedly; the tag shows that the hint is already there, so hints
    // do not pile up.
    if (recruit->childByTag(kHintTag)) return;
    if (LightEffectView* hint = LightEffectView::create("tanhao")) {
        const engine::Size size = recruit->contentSize();
        // Upper right part of the button: on one of 200 by 100 the hint sits at (150, 60).
        hint->setPosition(size.width * 0.75F, size.height * 0.6F);
        hint->setScale(0.85F);
        recruit->addChild(hint, 100, kHintTag);
        hint->show(true);
    }
}
