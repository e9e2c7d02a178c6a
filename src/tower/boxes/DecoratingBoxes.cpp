/*
 * Runs two boxes: one asks which kind of floor to build, the other lists that kind's designs and
 * passes a tapped one to the decorating controller. The second box shows one container per kind,
 * and choosing another tab there replaces the whole list view with a new one for that filter. The
 * list stores configuration ids and looks the records up again through designsOf() when a row is
 * drawn or tapped. A new list shows nothing until setType() has collected the ids and made the
 * table.
 */
#include "tower/boxes/DecoratingBoxes.h"

#include "config/GameIds.h"
#include "tower/boxes/BoxWidgets.h"
#include "config/CheckedMap.h"
#include "config/TowerCfg.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "tower/MallDesigns.h"
#include "tower/DecoratingController.h"
#include "tower/TowerModel.h"

using boxwidgets::child;
using boxwidgets::setBar;
using boxwidgets::setText;
using boxwidgets::showChild;

namespace {

// Marks the template copy inside a cell, so that a recycled cell's copy can be found and refilled
// instead of cloned again.
constexpr int kItemTag = 100;

struct TypeButton {
    const char* sound;
    const char* light;
    DecorateFloorType type;
};

// Keyed by widget name in chooseType.csb: init() finds the buttons by these names and onBtnClick()
// turns the sender's name back into a type. A key that differs from the layout leaves its button
// without a handler.
const std::map<std::string, TypeButton>& typeButtons() {
    static const std::map<std::string, TypeButton> buttons = {
        {"btn_type_normal", {"btn_normal", "zxlx001", DecorateFloorType_Shop}},
        {"btn_type_house", {"btn_normal", "zxlx002", DecorateFloorType_House}},
        {"btn_type_sign", {"btn_normal", "zxlx003", DecorateFloorType_Specialty}},
    };
    return buttons;
}

// A per-level figure of a design; the arrays start at level 1.
int64_t levelOne(const std::vector<int64_t>& values) { return values.size() > 1 ? values[1] : 0; }

}  // namespace

// ---- type box ----

bool DecoratingTypeBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("chooseType.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "decoration type box: layout chooseType.csb missing");
        return false;
    }
    initCloseBtn();
    engine::Node* root = child(_widgetRoot, "root");
    for (const auto& [name, button] : typeButtons()) {
        auto* widget = child<engine::ui::Widget>(root, name.c_str());
        if (!widget) {
            engine::logTag(engine::LogLevel::Error, "box", "chooseType.csb lacks %s", name.c_str());
            continue;
        }
        btnAddClickEventListener(
            widget, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, button.sound, false);
        LightEffectView* light = LightEffectView::create(button.light);
        if (light) {
            widget->addChild(light);
            light->show(true);
        }
    }
    return true;
}

void DecoratingTypeBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Reads the choice from the sender's name. A name outside typeButtons(), or a missing controller,
// makes the click do nothing.
void DecoratingTypeBoxView::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::decorating) return;
    auto it = typeButtons().find(sender->name());
    if (it == typeButtons().end()) return;
    Controllers::decorating->clickSelectDecorateType(this, it->second.type);
}

// ---- list ----

DecoratingBoxListView* DecoratingBoxListView::create(engine::Size size, engine::ui::Widget* itemTemplate) {
    auto* view = engine::create<DecoratingBoxListView>();
    if (!view) return nullptr;
    view->_size = size;
    view->setContentSize(size);
    view->_itemTemplate = itemTemplate;
    // The list holds its own reference because cells are cloned from the template whenever the
    // table needs new ones; the destructor gives it back.
    if (itemTemplate) itemTemplate->retain();
    return view;
}

DecoratingBoxListView::~DecoratingBoxListView() {
    if (_tableView) {
        // The table outlives nothing it calls back into.
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
    if (_itemTemplate) _itemTemplate->release();
}

namespace {

// Asks the source afresh on each call: the mall port for specialty designs, the building's map for
// the other kinds, which are empty without a building. The records can be deleted later, so use
// the pointers at once and keep ids.
std::vector<BuildableFloorInfo*> designsOf(DecorateFloorType type) {
    std::vector<BuildableFloorInfo*> source;
    if (type == DecorateFloorType_Specialty) {
        source = MallDesignsPort::get().specialtyDesigns();
    } else if (BuildingInfo* building = TowerModel::building) {
        source = cfgAt(building->getBuildableFloors(), type);
    }
    return source;
}

}  // namespace

void DecoratingBoxListView::setType(DecorateFloorType type, enum_ListItemType item) {
    _floorType = type;
    _listItemType = item;
    for (BuildableFloorInfo* design : designsOf(type)) {
        if (!design || !design->cfg) continue;
        // Industries are numbered one below the filter values: LIST_CLOTHES is 3 and keeps designs
        // whose industry is 2. LIST_ALL is tested first and takes every design that has a
        // configuration.
        if (item == LIST_ALL || design->cfg->industry == int(item) - 1) _designIds.push_back(design->cfg->id);
    }
    if (!_tableView) {
        _tableView = engine::TableView::create(this, _size);
        _tableView->setDelegate(this);
        _tableView->setDirection(engine::TableView::Direction::Vertical);
        _tableView->setFillOrder(engine::TableView::FillOrder::TopDown);
        _tableView->setName("TabView");
        addChild(_tableView);
    }
    _tableView->reload();
}

int DecoratingBoxListView::numberOfCellsInTableView(engine::TableView*) { return static_cast<int>(_designIds.size()); }

// Goes from row to id and then searches the source again. An index outside the list and a design
// that is no longer offered both give null, which callers must check.
BuildableFloorInfo* DecoratingBoxListView::designAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_designIds.size())) return nullptr;
    const int id = _designIds[static_cast<std::size_t>(index)];
    for (BuildableFloorInfo* design : designsOf(_floorType))
        if (design && design->cfg && design->cfg->id == id) return design;
    return nullptr;
}

// Leaves out designs that have gone, so it can be shorter than the table: with ids 4, 7 and 9 and
// no record left for 7, it returns two entries while numberOfCellsInTableView() still counts three
// rows.
std::vector<BuildableFloorInfo*> DecoratingBoxListView::getList() const {
    std::vector<BuildableFloorInfo*> out;
    for (int i = 0; i < static_cast<int>(_designIds.size()); ++i)
        if (BuildableFloorInfo* design = designAt(i)) out.push_back(design);
    return out;
}

// The gap follows the window's width, although it adds to the height: in a window 1000 wide, rows
// from index 1 on are 9.2 taller than the template.
engine::Size DecoratingBoxListView::tableCellSizeForIndex(engine::TableView*, int index) {
    engine::Size size = _itemTemplate ? _itemTemplate->contentSize() : engine::Size{};
    // Every cell but the first carries the gap above it.
    if (index > 0) size.height += engine::Director::instance().windowSize().width * 0.0092F;
    return size;
}

// Takes a recycled cell when the table has one, else makes a new one. Both paths end in
// updateTableItem(), because a recycled cell still shows the design of its earlier row.
engine::TableCell* DecoratingBoxListView::tableCellAtIndex(engine::TableView* table, int index) {
    engine::TableCell* cell = table->reusableCell();
    engine::ui::Widget* item = nullptr;
    if (cell) {
        item = dynamic_cast<engine::ui::Widget*>(cell->childByTag(kItemTag));
    } else {
        cell = engine::TableCell::create();
        cell->setAnchor({0, 1});
        if (_itemTemplate) cell->setContentSize(_itemTemplate->contentSize());
    }
    if (!item && _itemTemplate) {
        item = _itemTemplate->clone();
        item->setAnchor({0, 0});
        item->setVisible(true);
        item->setPosition(0, 0);
        item->setTouchEnabled(false);
        item->setTag(kItemTag);
        cell->addChild(item);
    }
    if (item) updateTableItem(item, index);
    return cell;
}

void DecoratingBoxListView::tableCellTouched(engine::TableView*, engine::TableCell* cell) {
    if (!_clickCB || !cell) return;
    const int index = cell->index();
    if (BuildableFloorInfo* design = designAt(index)) _clickCB(design);
}

// Lookups skip missing widgets, so one routine fills both the store and the house template. The
// item may have shown another design before: visibility is therefore set both ways, and the old
// industry icon is removed before a new one is added.
void DecoratingBoxListView::updateTableItem(engine::ui::Widget* item, int index) {
    BuildableFloorInfo* design = designAt(index);
    if (!design) return;
    const FloorCfg& c = *design->cfg;

    if (auto* name = child<engine::ui::Text>(item, "lb_name")) {
        name->setText(c.name);
        name->removeAllChildren();
        if (engine::Sprite* icon = ViewHelper::getIndustryIcon(c.industry)) {
            icon->setAnchor({1, 0});
            name->addChild(icon);
        }
    }
    if (engine::Node* box = child(item, "container_size")) {
        boxwidgets::fillWithPicture(box, ViewHelper::getFloorImg(c.id));
    }
    // A cost type other than gold is shown as diamonds. Only the visible price gets its text.
    const bool gold = c.cost_type == ResourceId_Gold;
    engine::Node* coin = child(item, "ico_coin_pay");
    engine::Node* diamond = child(item, "ico_diamond_pay");
    if (coin) coin->setVisible(gold);
    if (diamond) diamond->setVisible(!gold);
    if (gold) setText(coin, "lb_num_coins_pay", Utils::currencySplit(static_cast<long>(c.cost_num), "kmb"));
    else setText(diamond, "lb_num_diamond_pay", std::to_string(c.cost_num));

    if (engine::Node* lock = child(item, "bg_lock")) {
        lock->setVisible(!design->unlocked);
        if (!design->unlocked) setText(lock, "lb_num_floor", std::to_string(c.unlock));
    }
    // Houses show their initial capacity, the other kinds their level-one goods, time and gold;
    // levelOne() gives 0 when an array has no entry at index 1.
    if (_floorType == DecorateFloorType_House) {
        setText(item, "lb_num_bed", std::to_string(c.capacity_init));
    } else {
        setText(item, "lb_num_goods", std::to_string(levelOne(c.goods)));
        setText(item, "lb_num_times", Utils::timeSplit(static_cast<long>(levelOne(c.time)), "hms"));
        setText(item, "lb_num_coins", std::to_string(levelOne(c.gold)));
    }
}

// ---- design box ----

const std::vector<std::pair<std::string, DecoratingBoxListView::enum_ListItemType>>& DecoratingBoxView::tabs() {
    static const std::vector<std::pair<std::string, DecoratingBoxListView::enum_ListItemType>> order = {
        {"check_all", DecoratingBoxListView::LIST_ALL},
        {"check_clothes", DecoratingBoxListView::LIST_CLOTHES},
        {"check_foods", DecoratingBoxListView::LIST_FOODS},
        {"check_recreation", DecoratingBoxListView::LIST_RECREATION},
        {"check_merchandise", DecoratingBoxListView::LIST_MERCHANDISE},
    };
    return order;
}

bool DecoratingBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("decoration.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "decoration box: layout decoration.csb missing");
        return false;
    }
    initCloseBtn();
    engine::Node* root = child(_widgetRoot, "root");
    _chooseStore = child(root, "chooseStore");
    _chooseHouse = child(root, "chooseHouse");
    _chooseShopSigns = child(root, "chooseShopSigns");
    _itemOfStore = child<engine::ui::Widget>(root, "itemOfStore");
    _itemOfHouse = child<engine::ui::Widget>(root, "itemOfHouse");
    // The show methods use the containers without a null check, so init() has to fail when one is
    // missing.
    if (!_chooseStore || !_chooseHouse || !_chooseShopSigns || !_itemOfStore || !_itemOfHouse) {
        engine::logTag(engine::LogLevel::Error, "box", "decoration.csb lacks a widget it needs");
        return false;
    }
    // All three start hidden because showBox() reveals the container for its type and hides none.
    for (engine::Node* n : {_chooseStore, _chooseHouse, _chooseShopSigns}) n->setVisible(false);
    return true;
}

void DecoratingBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}

// Fills the container before the base class shows the box. A type without a case fills nothing,
// but the box is still shown.
void DecoratingBoxView::showBox(DecorateFloorType type) {
    switch (type) {
    case DecorateFloorType_Shop: showShopListContainer(); break;
    case DecorateFloorType_House: showHouseListContainer(); break;
    case DecorateFloorType_Specialty: showSpcialtyListContainer(); break;
    default: break;
    }
    BoxViewBase::showBox();
}

void DecoratingBoxView::showShopListContainer() { showTabbedContainer(_chooseStore, DecorateFloorType_Shop); }

void DecoratingBoxView::showSpcialtyListContainer() {
    showTabbedContainer(_chooseShopSigns, DecorateFloorType_Specialty);
}

void DecoratingBoxView::showHouseListContainer() {
    _chooseHouse->setVisible(true);
    if (DecoratingBoxListView* list = createListView(_chooseHouse, _itemOfHouse))
        list->setType(DecorateFloorType_House, DecoratingBoxListView::LIST_ALL);
}

// Wires the tabs, clears their marks, then opens check_all through onTabClick(), the path a tap
// also takes, so the first list is built there. Without a check_all tab, no list appears until a
// tab is tapped.
void DecoratingBoxView::showTabbedContainer(engine::Node* container, DecorateFloorType type) {
    container->setVisible(true);
    engine::ui::CheckBox* all = nullptr;
    for (const auto& [name, item] : tabs()) {
        auto* tab = child<engine::ui::CheckBox>(container, name.c_str());
        if (!tab) continue;
        tab->setEventHandler([this, container, type](engine::ui::Widget* sender, int event) {
            onTabEvent(static_cast<engine::ui::CheckBox*>(sender), event, container, type);
        });
        tab->setSelected(false);
        if (name == "check_all") all = tab;
    }
    if (all) onTabClick(all, container, type);
}

void DecoratingBoxView::onTabEvent(engine::ui::CheckBox* tab, int event, engine::Node* container,
                                   DecorateFloorType type) {
    if (event == engine::ui::CheckBox::Selected) {
        onTabClick(tab, container, type);
    } else {
        // A tab cannot be switched off by tapping it.
        tab->setSelected(true);
    }
}

// Unmarks the old tab through _selectedTab before that pointer is overwritten, so one tab stays
// marked. The tab's name picks the filter: check_foods gives LIST_FOODS, which is 2 and keeps
// industry 1. An unknown name falls back to LIST_ALL.
void DecoratingBoxView::onTabClick(engine::ui::CheckBox* tab, engine::Node* container, DecorateFloorType type) {
    if (tab == _selectedTab) return;
    if (_selectedTab) _selectedTab->setSelected(false);
    tab->setSelected(true);
    _selectedTab = tab;
    DecoratingBoxListView::enum_ListItemType item = DecoratingBoxListView::LIST_ALL;
    for (const auto& [name, value] : tabs()) {
        if (name == tab->name()) item = value;
    }
    if (DecoratingBoxListView* list = createListView(container, _itemOfStore)) list->setType(type, item);
}

// Drops the old list first and clears _listView, so a container without container_list leaves no
// stale pointer behind. The caller must test the result for null and then call setType(), which
// makes the table.
DecoratingBoxListView* DecoratingBoxView::createListView(engine::Node* container, engine::ui::Widget* itemTemplate) {
    if (_listView) {
        _listView->removeFromParent();
        _listView = nullptr;
    }
    engine::Node* host = child(container, "container_list");
    if (!host) {
        engine::logTag(engine::LogLevel::Error, "box", "decoration.csb: %s has no container_list",
                       container->name().c_str());
        return nullptr;
    }
    _listView = DecoratingBoxListView::create(host->contentSize(), itemTemplate);
    _listView->setClickCB([this](BuildableFloorInfo* design) { onListItemClick(design); });
    host->addChild(_listView);
    return _listView;
}

void DecoratingBoxView::onListItemClick(BuildableFloorInfo* design) {
    if (Controllers::decorating) Controllers::decorating->clickDecorateRoughFloor(this, design);
}
