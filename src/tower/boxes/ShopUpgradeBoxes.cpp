/*
 * Implements two boxes: one for raising a shop's level and its exhibition props, and one listing
 * the shops that cooperate with a shop. The upgrade box sends clicks to the shop controller and
 * does not change its texts itself; it redraws and plays an effect when the shop's upgrade
 * notifications arrive. Exhibition slots are identified by index throughout: it is the tag of a
 * cell, then the tag of the level-up button, and comes back in the event. The cooperation box is
 * filled once per showing and registers no observers.
 */
#include "tower/boxes/ShopUpgradeBoxes.h"

#include <cmath>

#include "tower/boxes/BoxWidgets.h"
#include "config/CheckedMap.h"
#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "tower/BuildingInfo.h"
#include "tower/ControllerHelpers.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"
#include "tower/TowerStatus.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

// The index is used as it stands, and one outside the table gives 0 instead of an error, so a
// short config column shows 0 in the box.
int64_t at(const std::vector<int64_t>& values, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}

// Converted to float before dividing, so levels between none and the maximum give partly filled
// bars. The highest level gives 100.
float starsOf(int level) { return static_cast<float>(level) / ShopUpgradeBoxView::kMaxExhibitionLevel * 100.0F; }

engine::Vec2 windowCentre() {
    const engine::Size window = engine::Director::instance().windowSize();
    return {window.width / 2, window.height / 2};
}

}  // namespace

// ---- upgrade box ----

const std::vector<std::string>& ShopUpgradeBoxView::slotNames() {
    // The position in this list is the slot index, matching the order of the exhibition list in
    // the floor config.
    static const std::vector<std::string> names = {"point_1", "point_2", "point_3", "point_4"};
    return names;
}

const std::vector<std::string>& ShopUpgradeBoxView::industryBackgrounds() {
    // The position plus one is the industry number: the second entry, icon_bg_2, belongs to
    // industry 2. Changing the order would give shops the wrong backgrounds.
    static const std::vector<std::string> names = {"icon_bg_1", "icon_bg_2", "icon_bg_3", "icon_bg_4"};
    return names;
}

bool ShopUpgradeBoxView::init() {
    if (!BoxViewBase::init()) return false;
    initWidgetRoot("storeUpgrade.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "shop upgrade box: layout storeUpgrade.csb missing");
        return false;
    }
    initCloseBtn();
    _root = child(_widgetRoot, "root");
    _upgrade = child<engine::ui::Widget>(_root, "btn_upgrade");
    _upgradeFree = child<engine::ui::Widget>(_root, "btn_upgrade_free");
    _levelUpButton = child<engine::ui::Widget>(_root, "btn_levelUp");
    _stuff = child<engine::ui::Widget>(_root, "stuff");
    _levelUp = child(_root, "levelUp");
    // The decorate button and the industry backgrounds are not in this check; the box works
    // without them, and they are tested where they are used.
    if (!_upgrade || !_upgradeFree || !_levelUpButton || !_stuff || !_levelUp) {
        engine::logTag(engine::LogLevel::Error, "box", "storeUpgrade.csb lacks a widget it needs");
        return false;
    }
    auto onClick = [this](engine::ui::Widget* sender) { onButtonClick(sender); };
    for (engine::ui::Widget* button : {_upgrade, _levelUpButton, child<engine::ui::Widget>(_root, "btn_decorate")})
        if (button) btnAddClickEventListener(button, onClick, "btn_normal", true);
    _upgradeFree->setVisible(false);
    // The cell is only a template that getStuffContainer clones, so the original stays hidden.
    _stuff->setVisible(false);
    _levelUp->setVisible(false);
    int industry = 1;
    for (const std::string& name : industryBackgrounds()) {
        if (auto* bg = child<engine::ui::Widget>(_root, name.c_str())) {
            bg->setVisible(false);
            // The clones are placed at the origin of a cell's point node, so the template's own
            // place in the layout must not carry over.
            bg->setPosition(0, 0);
            _industryBackgrounds[industry] = bg;
        }
        // Counts on even when a background is missing, so the later ones keep their industry
        // number.
        ++industry;
    }
    return true;
}

void ShopUpgradeBoxView::onCloseClick(engine::ui::Widget*) {
    // The level-up panel is closed first.
    if (_levelUp->isVisible()) {
        _levelUp->setVisible(false);
        return;
    }
    if (Controllers::box) Controllers::box->closeBox(this);
}

ShopInfo* ShopUpgradeBoxView::shop() { return subjectOrClose(towerctl::floorByUid<ShopInfo>(_shopUid)); }

// The lookup goes past shop() because the box is not open yet: a missing shop is logged and
// nothing is shown.
void ShopUpgradeBoxView::showBox(int floorUid) {
    _shopUid = floorUid;
    ShopInfo* s = towerctl::floorByUid<ShopInfo>(floorUid);
    if (!s) {
        engine::logTag(engine::LogLevel::Error, "box", "shop upgrade box shown without a shop");
        return;
    }
    // Asked once per showing and before the containers are filled, since updateUpgradeContainer
    // chooses the upgrade button by it.
    _freeUpgrade = Controllers::shop && Controllers::shop->checkAdsUpgrade(s);
    BoxViewBase::showBox();
    updateExhibitionContainer();
    updateUpgradeContainer();
    auto* nm = NotificationManager::getInstance();
    // Removes the registrations of an earlier showing, so that one upgrade does not play its
    // effect twice or react to another shop.
    nm->removeObserverAll(this);
    auto* channel = nm->getImpl(ShopStatus_Upgraded);
    channel->addObserver(
        ShopStatus_Upgraded, [this](const ShopStatus&, FloorInfoBase*, const ShopEvent&) { onUpgrade(); }, this, s,
        PRIORITY_NORMAL);
    // The event carries the slot, which onExhibitionUpgrade needs in order to tell a first placing
    // from a later level.
    channel->addObserver(
        ShopStatus_ExhibitionUpgraded,
        [this](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) { onExhibitionUpgrade(event.slot); }, this, s,
        PRIORITY_NORMAL);
}

// Fills in the current values and, below the highest level, the next ones with their price. It is
// run on opening and after each upgrade, so both branches set the visibility they depend on.
void ShopUpgradeBoxView::updateUpgradeContainer() {
    ShopInfo* s = shop();
    FloorCfg* cfg = s ? s->getFloorCfg() : nullptr;
    if (!cfg) return;
    const int level = s->getShopLevel();
    setText(_root, "Text_goods", std::to_string(at(cfg->goods, level)));
    setText(_root, "Text_coin", std::to_string(at(cfg->gold, level)));
    setText(_root, "Text_time", Utils::timeSplit(static_cast<long>(at(cfg->time, level))));
    // Has to be decided before the next-level texts: there is no level + 1 to show, so price and
    // comparison are hidden and the button is turned off.
    if (s->getIsMaxLevel()) {
        // The next-level texts keep what they showed last.
        showChild(_root, "cost_upgrade", false);
        showChild(_root, "container_lb", false);
        _upgrade->setBright(false);
        _upgrade->setTouchEnabled(false);
        _upgradeFree->setVisible(false);
        return;
    }
    setText(_root, "Text_goods_up", std::to_string(at(cfg->goods, level + 1)));
    setText(_root, "Text_coin_up", std::to_string(at(cfg->gold, level + 1)));
    setText(_root, "Text_time_up", Utils::timeSplit(static_cast<long>(at(cfg->time, level + 1))));
    showChild(_root, "cost_upgrade", true);
    // Levels count from 1 here while the prices start at index 0. At level 2 the box shows entry 2
    // as current, entry 3 as next, and cost entry 1 as the price of going from 2 to 3.
    setText(_root, "cost_upgrade", std::to_string(at(cfg->cost, level - 1)));
    showChild(_root, "container_lb", true);
    _upgrade->setBright(true);
    _upgrade->setTouchEnabled(true);
    // Exactly one of the two buttons shows, as both depend on the same flag.
    _upgrade->setVisible(!_freeUpgrade);
    _upgradeFree->setVisible(_freeUpgrade);
}

// Rebuilds the cells of all slots and adds up their income for the totals below. It takes the
// whole set even when one slot changed, because the sum depends on all of them.
void ShopUpgradeBoxView::updateExhibitionContainer() {
    ShopInfo* s = shop();
    FloorCfg* cfg = s ? s->getFloorCfg() : nullptr;
    if (!cfg) return;
    float total = 0;
    // Limited by both lists, so a config with more props than the layout has places shows only the
    // first ones.
    const std::size_t slots = std::min(cfg->exhibition.size(), slotNames().size());
    for (std::size_t i = 0; i < slots; ++i) {
        const int prop = cfg->exhibition[i];
        const int level = s->getExhibitionLevel(static_cast<int>(i));
        engine::Node* holder = child(_root, slotNames()[i].c_str());
        // A slot without a holder is left out of the total as well as of the picture.
        if (!holder) continue;
        holder->removeAllChildren();
        engine::ui::Widget* cell = getStuffContainer(cfg, prop, level, static_cast<int>(i));
        const engine::Size size = holder->contentSize();
        cell->setPosition(size.width / 2, size.height / 2);
        holder->addChild(cell);
        total += static_cast<float>(PlayerAccountPort::get().exhibitionIncome(prop, level));
    }
    setText(_root, "num_percent", std::to_string(static_cast<int>(total)));
    setText(_root, "percent_bg", formatText("/%d", {100}));
    // The bar takes the sum directly as a percentage, matching the "/100" text beside it.
    setBar(_root, "bar_complete", total);
    const int addition = Configures::system ? Configures::system->exhibitionIncomeAddition : 0;
    // Scales the full bonus by how complete the exhibition is: with a total of 50 and an addition
    // of 40 the result is 20%. The fraction is cut off, not rounded.
    setText(_root, "num_result", formatText("%d%%", {static_cast<int>(total * static_cast<float>(addition) / 100.0F)}));
}

// Builds the cell of one slot from the template. Level 0 means the prop is not yet on display: the
// cell then shows the add panel and the number owned instead of stars.
engine::ui::Widget* ShopUpgradeBoxView::getStuffContainer(FloorCfg* cfg, int prop, int level, int slot) {
    engine::ui::Widget* cell = _stuff->clone();
    cell->setVisible(true);
    cell->setTag(slot);
    cell->setTouchEnabled(true);
    // The slot is read back from the tag on a click, so the tag must stay the slot index.
    cell->setClickHandler([this](engine::ui::Widget* sender) { onItemClick(sender->tag()); });
    if (engine::Node* point = child(cell, "stuff_point")) {
        // The icon has the higher z-order (100 against 1), so it stays in front of the background
        // although it is added first.
        if (engine::Sprite* icon = ViewHelper::getMaterialIcon(prop, level == 0)) point->addChild(icon, 100, 100);
        auto bg = _industryBackgrounds.find(cfg ? cfg->industry : 0);
        if (bg != _industryBackgrounds.end()) {
            // Cloned because up to four cells need the same background at once, while the original
            // stays hidden in the layout.
            engine::ui::Widget* copy = bg->second->clone();
            copy->setVisible(true);
            if (level == 0) ViewHelper::setGreyEffect(copy);
            point->addChild(copy, 1, 1);
        }
    }
    setBar(cell, "bar_star", starsOf(level));
    showChild(cell, "Panel_add", level == 0);
    showChild(cell, "star_bg", level > 0);
    if (level == 0) setText(cell, "stuff_num", std::to_string(PlayerAccountPort::get().propCount(prop)));
    // Without a prop table this yields an empty iterator of the right type; decltype does not
    // evaluate its expression, so the null table is not touched. The condition below tests the
    // table first, so that iterator is never compared or read.
    auto propCfg = Configures::prop ? Configures::prop->find(prop) : decltype(Configures::prop->find(prop)){};
    if (Configures::prop && propCfg != Configures::prop->end() && propCfg->second)
        setText(cell, "stuff_name", propCfg->second->name);
    return cell;
}

// The level decides what a tap does: 0 places the prop at once, a middle level opens the panel,
// and the highest level does nothing.
void ShopUpgradeBoxView::onItemClick(int slot) {
    ShopInfo* s = shop();
    FloorCfg* cfg = s ? s->getFloorCfg() : nullptr;
    if (!cfg || slot < 0 || static_cast<std::size_t>(slot) >= cfg->exhibition.size()) return;
    const int level = s->getExhibitionLevel(slot);
    if (level == 0) {
        // The first level costs one of the prop: no panel.
        if (Controllers::shop) Controllers::shop->clickExhibitionUpgrade(s, slot);
    } else if (level < kMaxExhibitionLevel) {
        showStuffUpgradeContainer(cfg->exhibition[static_cast<std::size_t>(slot)], level, slot);
    }
}

// Fills the panel from left to right: the prop at its present level, the number owned against the
// number needed, and the prop one level higher. It must be called with a level from 1 to one below
// the maximum, as onItemClick does.
void ShopUpgradeBoxView::showStuffUpgradeContainer(int prop, int level, int slot) {
    _levelUp->setVisible(true);
    for (const char* name : {"stuff1", "stuff2", "stuff3"}) {
        if (engine::Node* point = child(child(_levelUp, name), "stuff_point")) {
            point->removeAllChildren();
            if (engine::Sprite* icon = ViewHelper::getMaterialIcon(prop, false)) point->addChild(icon);
        }
    }
    setBar(child(_levelUp, "stuff1"), "bar_star", starsOf(level));
    const long owned = PlayerAccountPort::get().propCount(prop);
    PropCfg* cfg = cfgAt(*Configures::prop, prop);
    // The step from level 1 to 2 is the first entry, hence the minus one. Level 0 would give an
    // index far out of range.
    const long needed = cfg->upgarde.at(static_cast<std::size_t>(level - 1));
    engine::Node* middle = child(_levelUp, "stuff2");
    auto* have = child<engine::ui::Text>(middle, "lb_num1");
    auto* need = child<engine::ui::Text>(middle, "lb_num3");
    if (have) {
        have->setText(std::to_string(owned));
        // The label is reused between openings and may still have the shortage colour. With enough
        // props it therefore takes the colour of the label beside it, which is never recoloured
        // here.
        have->setTextColour(owned < needed ? kShortColour : (need ? need->textColour() : have->textColour()));
    }
    if (need) need->setText(std::to_string(needed));
    setBar(child(_levelUp, "stuff3"), "bar_star", starsOf(level + 1));
    // Tells onButtonClick which slot the panel is for, since the button itself is shared by all
    // slots.
    _levelUpButton->setTag(slot);
    // Undoes the lock that onExhibitionUpgrade sets, without which the button would stay dead
    // after the first upgrade.
    _levelUpButton->setTouchEnabled(true);
}

void ShopUpgradeBoxView::onButtonClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::shop) return;
    ShopInfo* s = shop();
    if (!s) return;
    const std::string& name = sender->name();
    if (name == "btn_upgrade") Controllers::shop->clickShopUpgrade(s);
    else if (name == "btn_decorate") Controllers::shop->clickRedecorate(this, s);
    else if (name == "btn_levelUp") Controllers::shop->clickExhibitionUpgrade(s, sender->tag());
}

// Plays a light effect above the box's content and, if asked, hides the level-up panel 0.3 seconds
// after the effect has ended. If the effect cannot be created nothing happens, and the panel stays
// open until the player closes it.
void ShopUpgradeBoxView::playEffect(const char* name, engine::Vec2 at, bool closePanelAfter) {
    LightEffectView* light = LightEffectView::create(name);
    if (!light) return;
    light->setPosition(at.x, at.y);
    if (closePanelAfter) {
        engine::Node* panel = _levelUp;
        // Set before the effect is started, so that its end cannot be missed. The delay runs as an
        // action on the box.
        light->setCompleteFun([this, panel] {
            engine::runAction(
                this, engine::action::sequence(
                          {engine::action::delay(0.3F), engine::action::call([panel] { panel->setVisible(false); })}));
        });
    }
    addChild(light, 100);
    light->show(false);
}

void ShopUpgradeBoxView::onUpgrade() {
    updateUpgradeContainer();
    playEffect("cksj", windowCentre(), false);
    GameMusic::getInstance()->playSoundEffect("upgrade", false, 1.0F);
}

void ShopUpgradeBoxView::onExhibitionUpgrade(int slot) {
    updateExhibitionContainer();
    ShopInfo* s = shop();
    // Reaching level 1 happens by a direct tap without the panel, so only level 2 and above have
    // an effect to play and a panel to close.
    if (!s || s->getExhibitionLevel(slot) < 2) return;
    const engine::Vec2 centre = windowCentre();
    playEffect("chenliesj", {centre.x - 20, centre.y + 60}, true);
    // Blocks a second upgrade while the effect runs over a panel that still shows the old numbers.
    // The next opening of the panel enables the button again.
    _levelUpButton->setTouchEnabled(false);
    GameMusic::getInstance()->playSoundEffect("upgrade", false, 1.0F);
}

// ---- cooperation box ----

bool CooperateShopBox::init() {
    if (!BoxViewBase::init()) return false;
    initWidgetRoot("companionStore.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "cooperation box: layout companionStore.csb missing");
        return false;
    }
    initCloseBtn();
    _root = child(_widgetRoot, "root");
    _list = child<engine::ui::ListView>(_root, "list_item");
    _item = child<engine::ui::Widget>(_root, "item");
    if (!_list || !_item) {
        engine::logTag(engine::LogLevel::Error, "box", "companionStore.csb lacks a widget it needs");
        return false;
    }
    // Only a template for the rows; showBox makes each clone visible.
    _item->setVisible(false);
    return true;
}

void CooperateShopBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Fills the list anew at each showing, with one row for each cooperating shop that has a config,
// and then writes the bonus of the group.
void CooperateShopBox::showBox(int shopUid) {
    BuildingInfo* building = TowerModel::building;
    ShopInfo* shop = towerctl::floorByUid<ShopInfo>(shopUid);
    if (!shop) {
        engine::logTag(engine::LogLevel::Error, "box", "cooperation box shown without a shop");
        return;
    }
    BoxViewBase::showBox();
    _list->removeAllItems();
    _list->setItemGap(0.0092F * engine::Director::instance().windowSize().width);
    for (const CooperateShopInfo& member : building->getShopCooperateShops(shop)) {
        if (!member.cfg) continue;
        engine::ui::Widget* row = _item->clone();
        row->setVisible(true);
        setText(row, "lb_name", member.cfg->name);
        if (engine::Node* store = child(row, "ico_store")) {
            if (engine::Sprite* icon = ViewHelper::getIndustryIcon(member.cfg->industry)) store->addChild(icon);
        }
        if (engine::Node* box = child(row, "container_size")) {
            boxwidgets::fillWithPicture(box, ViewHelper::getFloorImg(member.cfg->id));
        }
        // The state picks one of three marks. Locked and unlocked shops share the first, so the
        // box does not tell them apart; a shop that is built but not running gets the second, a
        // running one the third.
        showChild(row, "ico_case2", member.state == CooperateShopInfo::BuiltOutOfRun);
        showChild(row, "ico_case1",
                  member.state == CooperateShopInfo::Unlocked || member.state == CooperateShopInfo::Locked);
        showChild(row, "ico_case3", member.state == CooperateShopInfo::InRun);
        _list->appendItem(row);
    }
    // The bonus is stored as a fraction, so 0.25 is shown as 25%. A shop without a cooperation
    // config shows 0%.
    const float buff = shop->getCooperationCfg() ? shop->getCooperationCfg()->buff : 0.0F;
    setText(_root, "lb_num_buff", formatText("%d%%", {static_cast<int>(buff * 100.0F)}));
}
