/*
 * Runs three dialog boxes: the VIP room with its guest slots, the choice of what to do with an
 * arriving VIP, and the warehouse with its upgrade costs. Each init loads a layout, looks up the
 * widgets it needs and fails with a log line if one is absent, so later methods can use the
 * checked ones directly. Clicks are handed to the controllers or to stored call-backs and change
 * no game data here. The VIP room and warehouse boxes redraw from the model when a status
 * notification arrives, as well as when they are shown.
 */
#include "tower/boxes/VIPRoomWarehouseBoxes.h"

#include "tower/boxes/BoxWidgets.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/TowerCfg.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/ViewHelper.h"
#include "tower/ResidentInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"
#include "tower/TowerStatus.h"
#include "tower/VIPRoomController.h"
#include "tower/VIPRoomInfo.h"
#include "tower/WarehouseController.h"
#include "tower/WarehouseInfo.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

constexpr int kTextProductionUnit = 21204;
constexpr FigureState kGuestViewState = FigureState::Box;
// The order ties each material to its pair of labels in updateView: 1001 fills the labels ending
// in 1, 1002 those ending in 2, 1003 those ending in 3.
constexpr int kWarehouseMaterials[] = {1001, 1002, 1003};

// Brightness and touch change together, so a dulled button can't be clicked. A null button is
// accepted because callers pass the result of a child lookup directly.
void setButtonOn(engine::ui::Widget* button, bool on) {
    if (!button) return;
    button->setBright(on);
    button->setTouchEnabled(on);
}

// The cast drops the fraction, so an income of 12.9 is shown as 12, followed by a slash and the
// unit text from the infos table.
std::string perUnit(float income) {
    return formatText("%d/%s",
                      {static_cast<int>(income), cfgAt(Configures::infos, static_cast<InfoKey>(kTextProductionUnit))});
}

}  // namespace

// ---- VIP room ----

const std::vector<std::string>& VIPRoomBox::slotNames() {
    // The position in this list is the slot's index: it selects the guest in updateAllItem and
    // becomes the tag a click reports.
    static const std::vector<std::string> names = {"point1", "point2", "point3", "point4", "point5", "point6"};
    return names;
}

bool VIPRoomBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("VIPRoom.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "VIP room box: layout VIPRoom.csb missing");
        return false;
    }
    initCloseBtn();
    engine::Node* root = child(_widgetRoot, "root");
    for (const char* name : {"btn_expand", "btn_activate"}) {
        if (auto* button = child<engine::ui::Widget>(root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    }
    // Missing slots are skipped here and caught by the size check below, which keeps _slots in
    // step with slotNames.
    for (const std::string& name : slotNames()) {
        if (engine::Node* slot = child(root, name.c_str())) _slots.push_back(slot);
    }
    _item = child<engine::ui::Widget>(root, "item");
    if (!_item || _slots.size() != slotNames().size()) {
        engine::logTag(engine::LogLevel::Error, "box", "VIPRoom.csb lacks a widget it needs");
        return false;
    }
    // The layout's item serves only as a template: it stays hidden and getItem clones it for each
    // slot.
    _item->setVisible(false);
    _room = TowerModel::building ? TowerModel::building->getVIPRoom() : nullptr;
    auto* channel = NotificationManager::getInstance()->getImpl(VIPRoomStatus_Available);
    // All four statuses lead to the same full redraw. The observers are added in init, not in
    // showBox, so showing the box again doesn't register them twice.
    for (VIPRoomStatus status :
         {VIPRoomStatus_Available, VIPRoomStatus_Expanded, VIPRoomStatus_Stored, VIPRoomStatus_Used})
        channel->addObserver(
            status, [this](const VIPRoomStatus&, FloorInfoBase*, const VIPRoomEvent&) { onUpdate(); }, this, _room,
            PRIORITY_NORMAL);
    return true;
}

// The base class shows the box first, then the slots and buttons are filled from the room's
// present state.
void VIPRoomBox::showBox() {
    BoxViewBase::showBox();
    onUpdate();
}

void VIPRoomBox::onUpdate() {
    updateAllItem();
    updateBtnStat();
}

void VIPRoomBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// One handler serves both buttons and tells them apart by widget name, so the names must match
// those looked up in init. Nothing is redrawn here; a change in the room comes back through the
// observers.
void VIPRoomBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::vipRoom) return;
    if (sender->name() == "btn_activate") Controllers::vipRoom->clickPurchase();
    else if (sender->name() == "btn_expand") Controllers::vipRoom->clickExpand();
}

void VIPRoomBox::onItemClick(engine::ui::Widget* sender) {
    // The tag is the zero-based slot index set in updateAllItem. Locked and empty slots report
    // their clicks too, so the controller receives those indexes as well.
    if (sender && Controllers::vipRoom) Controllers::vipRoom->clickVIP(this, sender->tag());
}

// The length of the room's slot list is the number of unlocked slots, and a null entry is an
// unlocked slot without a guest. With a list of three whose first entry is a guest, the six slots
// become guest, empty, empty, locked, locked, locked. Without a room the list is empty and every
// slot is locked.
void VIPRoomBox::updateAllItem() {
    const std::vector<ResidentInfo*> none;
    const std::vector<ResidentInfo*>& guests = _room ? _room->getSlots() : none;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        ItemType type = ITEM_LOCKED;
        ResidentInfo* guest = nullptr;
        if (i < guests.size()) {
            guest = guests[i];
            type = guest ? ITEM_GUEST : ITEM_EMPTY;
        }
        // Each redraw builds new items, so the former one must go first or they would pile up in
        // the slot.
        _slots[i]->removeAllChildren();
        engine::ui::Widget* item = getItem(type, guest);
        item->setTag(static_cast<int>(i));
        _slots[i]->addChild(item);
    }
}

engine::ui::Widget* VIPRoomBox::getItem(ItemType type, ResidentInfo* guest) {
    engine::ui::Widget* item = _item->clone();
    // The clone is taken from the hidden template, so it has to be made visible, and it is moved
    // to the slot's own origin.
    item->setVisible(true);
    item->setPosition(0, 0);
    item->setTouchEnabled(true);
    item->setClickHandler([this](engine::ui::Widget* sender) { onItemClick(sender); });
    // The three panels lie in the same item and exactly one is shown, chosen by type.
    showChild(item, "case_lock", type == ITEM_LOCKED);
    showChild(item, "case_null", type == ITEM_EMPTY);
    showChild(item, "case_normal", type == ITEM_GUEST);
    if (guest) {
        if (engine::Node* icon = child(item, "ico_employee")) {
            icon->removeAllChildren();
            // The figure can be null when residents' views aren't linked, in which case the icon
            // is left empty and the name is still set.
            if (engine::Node* view = boxwidgets::residentFigure(guest, kGuestViewState)) icon->addChild(view);
        }
        if (auto* name = child<engine::ui::Text>(item, "lb_name"); name && guest->getResidentCfg())
            ViewHelper::setResidentNameTxt(name, *guest->getResidentCfg());
    }
    return item;
}

// Only one of the two buttons is visible: activate until the room has been bought, expand from
// then on.
void VIPRoomBox::updateBtnStat() {
    engine::Node* root = child(_widgetRoot, "root");
    auto* activate = child<engine::ui::Widget>(root, "btn_activate");
    auto* expand = child<engine::ui::Widget>(root, "btn_expand");
    if (!_room || !activate || !expand) return;
    if (!_room->getIsAvailable()) {
        activate->setVisible(true);
        expand->setVisible(false);
        // Both buttons contain a label called lb_num_diamond, so the text is set below the button
        // concerned and not below root. The price here is the room's floor cost.
        if (FloorCfg* cfg = _room->getFloorCfg()) setText(activate, "lb_num_diamond", std::to_string(cfg->cost_num));
        return;
    }
    expand->setVisible(true);
    activate->setVisible(false);
    // At full capacity the expand button stays in view but is dull and untouchable, and its price
    // is hidden because there is no further slot to buy.
    const bool full = _room->getIsMaxCapacity();
    setButtonOn(expand, !full);
    showChild(expand, "lb_num_diamond", !full);
    if (!full) setText(expand, "lb_num_diamond", std::to_string(_room->getExpandCostDiamondCount()));
}

// ---- VIP choice ----

bool VIPTipsBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("VIPconfirm.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "VIP choice box: layout VIPconfirm.csb missing");
        return false;
    }
    _text = child<engine::ui::Text>(_widgetRoot, "txt_confirm");
    engine::Node* root = child(_widgetRoot, "root");
    auto* use = child<engine::ui::Widget>(root, "btn_useVIP");
    auto* keep = child<engine::ui::Widget>(root, "btn_saveVIP");
    // showBox writes to _text without a check, so init must fail when that widget is missing.
    if (!_text || !use || !keep) {
        engine::logTag(engine::LogLevel::Error, "box", "VIPconfirm.csb lacks a widget it needs");
        return false;
    }
    btnAddClickEventListener(
        use, [this](engine::ui::Widget* sender) { onUseClick(sender); }, "btn_normal", true);
    btnAddClickEventListener(
        keep, [this](engine::ui::Widget* sender) { onSaveClick(sender); }, "btn_normal", true);
    return true;
}

// The call-backs are stored until a button is clicked and then receive this box as their void
// pointer, which lets them close it. An empty call-back makes its button do nothing.
void VIPTipsBox::showBox(const std::string& text, Callback use, Callback keep) {
    BoxViewBase::showBox();
    _text->setText(text);
    _use = std::move(use);
    _keep = std::move(keep);
}

// The call-backs close the box, which may end this object: each calls a copy.
void VIPTipsBox::onUseClick(engine::ui::Widget*) {
    if (Callback use = _use) use(this);
}

void VIPTipsBox::onSaveClick(engine::ui::Widget*) {
    if (Callback keep = _keep) keep(this);
}

// ---- warehouse ----

bool WarehouseBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("warehouse.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "warehouse box: layout warehouse.csb missing");
        return false;
    }
    initCloseBtn();
    engine::Node* root = child(_widgetRoot, "root");
    auto* upgrade = child<engine::ui::Widget>(root, "btn_levelUp");
    auto* level = child<engine::ui::Text>(root, "lb_num_wareLevel");
    if (!upgrade || !level) {
        engine::logTag(engine::LogLevel::Error, "box", "warehouse.csb lacks a widget it needs");
        return false;
    }
    btnAddClickEventListener(
        upgrade, [this](engine::ui::Widget* sender) { onButtonClick(sender); }, "btn_normal", true);
    // The colour is taken from the level label, which updateView never recolours, and is used for
    // counts that are not short. Reading it from a count later could pick up the red of a
    // shortage.
    _normalColour = level->textColour();
    // A count held is shown whole, shrunk from the layout's size when it is long.
    if (auto* count = child<engine::ui::Text>(root, "lb_num_numerator1")) _countFontSize = count->fontSize();
    return true;
}

// The view is filled on each showing, then the upgrade observer is registered afresh for the
// current warehouse.
void WarehouseBox::showBox() {
    BoxViewBase::showBox();
    updateView();
    // Shown again, it must not react twice.
    NotificationManager::getInstance()->removeObserverAll(this);
    WarehouseInfo* warehouse = TowerModel::building ? TowerModel::building->getWarehouse() : nullptr;
    NotificationManager::getInstance()
        ->getImpl(WarehouseStatus_Upgraded)
        ->addObserver(
            WarehouseStatus_Upgraded,
            [this](const WarehouseStatus&, FloorInfoBase*, const WarehouseEvent&) { onUpgrade(); }, this, warehouse,
            PRIORITY_NORMAL);
}

void WarehouseBox::onButtonClick(engine::ui::Widget* sender) {
    if (!sender || sender->name() != "btn_levelUp" || !Controllers::warehouse) return;
    // The warehouse is fetched again on each click instead of being kept, and is passed on even
    // when it is null. The view is not updated here: that happens in onUpgrade, when the upgraded
    // status is announced.
    WarehouseInfo* warehouse = TowerModel::building ? TowerModel::building->getWarehouse() : nullptr;
    Controllers::warehouse->clickUpgradeWarehouse(this, warehouse);
}

void WarehouseBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Redraws first, so the new level's numbers are already in place under the effect.
void WarehouseBox::onUpgrade() {
    updateView();
    if (LightEffectView* light = LightEffectView::create("cksj")) {
        const engine::Size window = engine::Director::instance().windowSize();
        // Half the window size puts the effect in the middle: a window of 960 by 640 gives 480,
        // 320. The order value 100 is meant to draw it above the box's own content.
        light->setPosition(window.width / 2, window.height / 2);
        addChild(light, 100);
        light->show(false);
    }
    GameMusic::getInstance()->playSoundEffect("upgrade", false, 1.0F);
}

// Fills the current level, the three material counts and the preview of the next level. When there
// is no warehouse or it has no level, it returns early and leaves the labels as they were.
void WarehouseBox::updateView() {
    WarehouseInfo* warehouse = TowerModel::building ? TowerModel::building->getWarehouse() : nullptr;
    WarehouseCfg* c = warehouse ? warehouse->getLevel() : nullptr;
    if (!c) return;
    engine::Node* root = child(_widgetRoot, "root");
    setText(root, "lb_num_wareLevel", std::to_string(c->id));
    setText(root, "lb_num_wareMax", std::to_string(c->storage));
    setText(root, "lb_num_wareSpeed", perUnit(c->income));
    int pair = 1;
    for (int material : kWarehouseMaterials) {
        // The top level asks for nothing: its table lists no materials.
        const int64_t asked = c->next ? cfgAt(c->stuff, material) : 0;
        const long have = PlayerAccountPort::get().resourceCount(material);
        const std::string n = "lb_num_numerator" + std::to_string(pair);
        const std::string d = "lb_num_dinominator" + std::to_string(pair);
        setText(root, d.c_str(), std::to_string(asked));
        if (auto* count = child<engine::ui::Text>(root, n.c_str())) {
            // The size measured in init is passed every time, because the label's own size may
            // already have been shrunk by an earlier, longer count. The label's size is used only
            // if none was measured.
            const float size = _countFontSize > 0 ? _countFontSize : count->fontSize();
            ViewHelper::setCountTxt(count, std::to_string(have), size);
            // Holding 40 of 50 asked turns the count red; 50 of 50 is enough and keeps the normal
            // colour.
            count->setTextColour(have < asked ? kShortColour : _normalColour);
        }
        ++pair;
    }
    WarehouseCfg* next = c->next;
    // A null next marks the top level: the top-level text replaces the next-level container and
    // the upgrade button is switched off. Below the top it is the other way round, which also
    // undoes an earlier state.
    showChild(root, "textOfBiggestLevel", next == nullptr);
    showChild(root, "container_nextLeve", next != nullptr);
    setButtonOn(child<engine::ui::Widget>(root, "btn_levelUp"), next != nullptr);
    if (next) {
        setText(root, "lb_num_nextMax", std::to_string(next->storage));
        setText(root, "lb_num_nextSpeed", perUnit(next->income));
    }
}
