/*
 * Builds the mining game's boxes: miner slots, catchable friends, tool upgrades, the rewards of a
 * manual run and the hint before one. Each init loads a layout and finds its widgets, and gives up
 * only when the layout has no root. The lists are filled from Models with clones of a template
 * item. Taps are handed to the mining controller, and the slot, friend and tool lists rebuild
 * themselves when the models post a status, so a tap handler does not edit rows.
 */
#include "mining/views/MiningBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "config/Configures.h"
#include "config/MiningCfg.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "mining/ListAt.h"
#include "mining/MinerInfo.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "mining/MiningToolInfo.h"
#include "mining/MiningToolkitInfo.h"
#include "mining/views/MiningSlots.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentView.h"

namespace {

constexpr const char* kClickSound = "btn_normal";

// Null for a missing parent, a missing child and a child of another type alike, so callers need
// one test and a layout may lack a widget.
template <typename T = engine::Node>
T* widget(engine::Node* parent, const char* name) {
    return parent ? dynamic_cast<T*>(ViewHelper::getChildByName(parent, name)) : nullptr;
}

void setText(engine::Node* parent, const char* name, const std::string& text) {
    if (auto* label = widget<engine::ui::Text>(parent, name)) label->setText(text);
}

void show(engine::Node* parent, const char* name, bool on) {
    if (engine::Node* node = widget(parent, name)) node->setVisible(on);
}

engine::ui::Widget* cloneOf(engine::ui::Widget* source) { return source ? ViewHelper::cloneWidget(source) : nullptr; }

// In seconds, the unit in which a miner's expire time is kept.
long now() { return static_cast<long>(engine::Clock::instance().nowMillis() / 1000); }

std::string countdown(const MinerInfo* miner) {
    return Utils::timeSplit(miner ? static_cast<long>(miner->getExpire()) - now() : 0);
}

// The holder shows only the figure of the profile, posing as in a box.
void putFigure(engine::Node* holder, ProfileInfo* profile) {
    if (!holder) return;
    // The old figure goes first, so filling a holder twice never shows two, and a null profile
    // leaves it empty.
    holder->removeAllChildren();
    if (!profile) return;
    // A copy: a released miner takes its profile with it while the row may still show.
    if (auto* figure =
            engine::create<ResidentView>(std::unique_ptr<ResidentInfo>(std::make_unique<ProfileInfo>(*profile)))) {
        figure->setPosition(holder->contentSize().width / 2, 0);
        holder->addChild(figure);
        figure->entryState(ResidentView::STATE_BOX);
    }
}

void closeThis(BoxViewBase* box) {
    if (Controllers::box) Controllers::box->closeBox(box);
}

// True means the root is missing and has been logged, so that an init can give up with a single
// test.
bool missingLayout(engine::Node* root, const char* file) {
    if (root) return false;
    engine::logTag(engine::LogLevel::Error, "box", "mining box: layout %s missing", file);
    return true;
}

}  // namespace

// Miner slots.

bool ManageMinerBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("minerManage.csb");
    initCloseBtn();
    _root = widget(_widgetRoot, "root");
    if (missingLayout(_root, "minerManage.csb")) return false;
    _item = widget<engine::ui::Widget>(_root, "item");
    _itemAdd = widget<engine::ui::Widget>(_root, "item_add");
    _list = widget<engine::ui::ListView>(_root, "container_list");
    show(_root, "bgCover", false);
    // The templates stay hidden; each clone is made visible once it has been filled.
    if (_item) _item->setVisible(false);
    if (_itemAdd) _itemAdd->setVisible(false);
    if (_list) _list->setClipping(true);
    return true;
}

void ManageMinerBox::showBox() {
    BoxViewBase::showBox();
    updateListView();
    // Shown again, it must not react twice.
    NotificationManager::getInstance()->removeObserverAll(this);
    // Both codes belong to the same channel. A miner caught or released and a slot added each
    // change the rows, so either one rebuilds the whole list.
    auto* channel = NotificationManager::getInstance()->getImpl(MiningStatus_MinersChanged);
    for (MiningStatus code : {MiningStatus_MinersChanged, MiningStatus_SlotAdded})
        channel->addObserver(
            code, [this](const MiningStatus&, MiningInfo*, const MiningEvent&) { updateListView(); }, this, nullptr,
            PRIORITY_NORMAL);
    if (_list)
        _list->setEventHandler([this](engine::ui::Widget* sender, int type) { selectedItemEvent(sender, type); });
    // A box shown again keeps the timer it already has instead of starting a second one.
    if (_timerId == 0) startTimer();
}

void ManageMinerBox::updateListView() {
    MiningInfo* mining = Models::mining;
    _slots = mining ? &mining->getMiners() : nullptr;
    // Emptied before the rows go and before the early returns: onTimer writes to these labels, and
    // one left here would point into a removed row.
    _countdowns.clear();
    if (!_list) return;
    _list->removeAllItems();
    if (!_slots) return;
    // Empty slots get a row too, so a row's index in the list equals its slot's index.
    // selectedItemEvent depends on that.
    for (const auto& slot : *_slots) {
        engine::ui::Widget* row = cloneOf(_item);
        if (!row) break;
        MinerInfo* miner = slot.get();
        if (miner) {
            // The template carries both looks of a slot: an occupied one hides "case2", an empty
            // one hides "case1".
            show(row, "case2", false);
            ViewHelper::setPlayerNameTxt(widget<engine::ui::Text>(row, "lb_name"),
                                         miner->profile ? miner->profile->getName() : "");
            if (auto* time = widget<engine::ui::Text>(row, "lb_time")) {
                time->setText(countdown(miner));
                // The label carries its miner for onTimer, and the release button below captures
                // the same pointer. Both hold only as long as the slot keeps that miner, so a
                // change of the miners has to reach updateListView.
                time->setUserPointer(miner);
                _countdowns.push_back(time);
            }
            putFigure(widget(row, "point_employee"), miner->profile.get());
            if (auto* release = widget<engine::ui::Widget>(row, "btn_release"))
                btnAddClickEventListener(
                    release, [this, miner](engine::ui::Widget* sender) { onBtnClick(sender, miner); }, kClickSound,
                    true);
        } else {
            show(row, "case1", false);
        }
        row->setVisible(true);
        _list->appendItem(row);
    }
    const MiningCapacityCfg* capacity = Configures::miningCapCfg;
    const long slots = static_cast<long>(_slots->size());
    // Each cost buys one slot beyond the initial ones, so the limit is their sum. With 2 initial
    // slots and three costs, a player with 2 slots is offered cost 0, one with 4 slots cost 2, and
    // one with 5 slots gets no add row.
    if (capacity && slots < capacity->capacity_init + static_cast<long>(capacity->cost.size())) {
        if (engine::ui::Widget* add = cloneOf(_itemAdd)) {
            add->setVisible(true);
            setText(add, "lb_num", std::to_string(listAt(capacity->cost, slots - capacity->capacity_init)));
            if (auto* button = widget<engine::ui::Widget>(add, "btn_add"))
                btnAddClickEventListener(
                    button, [this](engine::ui::Widget* sender) { onBtnClick(sender, nullptr); }, kClickSound, true);
            // Appended last, so its index is the number of slots, one past the last slot's row.
            _list->appendItem(add);
        }
    }
}

void ManageMinerBox::selectedItemEvent(engine::ui::Widget*, int type) {
    if (type != engine::ui::ListView::SelectionEnd || !_list || !_slots) return;
    const int index = _list->selectedIndex();
    // An index equal to the slot count is the add row, which answers through its own button.
    if (index < 0 || index >= static_cast<int>(_slots->size())) return;
    // Only an empty slot opens the friends to catch; an occupied one reacts through its release
    // button.
    if ((*_slots)[static_cast<std::size_t>(index)]) return;
    if (Controllers::mining) Controllers::mining->clickCatchFriends();
}

void ManageMinerBox::onBtnClick(engine::ui::Widget* sender, MinerInfo* miner) {
    if (!sender || !Controllers::mining) return;
    // Both kinds of button arrive here and are told apart by their layout names. The miner is null
    // for the add button, whose branch does not use it.
    if (sender->name() == "btn_add") Controllers::mining->expandMinerCapacity();
    else if (sender->name() == "btn_release") Controllers::mining->clickReleaseMiner(miner);
}

void ManageMinerBox::onTimer(void*) {
    // Each tick rewrites the texts alone; the rows and the list's position are left as they are.
    for (engine::ui::Text* label : _countdowns)
        label->setText(countdown(static_cast<MinerInfo*>(label->userPointer())));
}

void ManageMinerBox::onCloseClick(engine::ui::Widget*) { closeThis(this); }

// Catchable friends.

bool CatchFriendsBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("getFriend.csb");
    initCloseBtn();
    _root = widget(_widgetRoot, "root");
    if (missingLayout(_root, "getFriend.csb")) return false;
    _item = widget<engine::ui::Widget>(_root, "item");
    if (_item) {
        // The template's size becomes the size of every table cell, so it is taken once here.
        _cellSize = _item->contentSize();
        _item->setVisible(false);
    }
    _listContainer = widget(_root, "container_list");
    setName("TabView");
    return true;
}

void CatchFriendsBox::showBox() {
    BoxViewBase::showBox();
    // Taken before the table is made: it lays its rows out from the top of the list it first sees.
    takeCandidates();
    // The table is made at the first showing only; later showings reload it with the new
    // candidates.
    if (_listContainer && !_table) {
        _table = BoxTableView::create(this, _listContainer->contentSize());
        _table->setDelegate(this);
        _table->setDirection(engine::TableView::Direction::Vertical);
        _table->setFillOrder(engine::TableView::FillOrder::TopDown);
        _table->setPosition(0, 0);
        _listContainer->addChild(_table);
        _table->setName("TabView");
    }
    if (_table) _table->reload();
    NotificationManager::getInstance()->removeObserverAll(this);
    NotificationManager::getInstance()
        ->getImpl(MiningStatus_MinersChanged)
        ->addObserver(
            MiningStatus_MinersChanged,
            [this](const MiningStatus&, MiningInfo*, const MiningEvent&) { refreshCandidates(); }, this, nullptr,
            PRIORITY_NORMAL);
}

void CatchFriendsBox::takeCandidates() {
    // Uids are kept instead of records, because a number can still be looked up after its record
    // has been deleted.
    _candidateUids.clear();
    if (Models::mining)
        for (const MinerInfo* f : Models::mining->getFriendsMiners())
            if (f) _candidateUids.push_back(f->uid);
}

void CatchFriendsBox::refreshCandidates() {
    takeCandidates();
    if (_table) _table->reload();
}

int CatchFriendsBox::numberOfCellsInTableView(engine::TableView*) { return static_cast<int>(_candidateUids.size()); }

namespace {

// A late server reply can replace the model's friends (and delete the old records) while this
// box still shows them: the current record of a uid, null once it has been dropped.
MinerInfo* currentFriend(int uid) {
    if (!Models::mining) return nullptr;
    for (MinerInfo* f : Models::mining->getFriendsMiners())
        if (f && f->uid == uid) return f;
    return nullptr;
}

}  // namespace

engine::Size CatchFriendsBox::tableCellSizeForIndex(engine::TableView*, int) { return _cellSize; }

engine::TableCell* CatchFriendsBox::tableCellAtIndex(engine::TableView* table, int index) {
    engine::TableCell* cell = table ? table->reusableCell() : nullptr;
    // A reused cell still holds the row of its former index. It is removed by the tag initItem
    // sets, or the two rows would lie on top of each other.
    if (cell) cell->removeChildByTag(kRowTag);
    else cell = engine::TableCell::create();
    // Without a row the cell stays blank, which happens when the index no longer has a friend.
    if (engine::ui::Widget* row = initItem(index)) cell->addChild(row);
    return cell;
}

engine::ui::Widget* CatchFriendsBox::initItem(int index) {
    if (index < 0 || index >= static_cast<int>(_candidateUids.size())) return nullptr;
    const int uid = _candidateUids[static_cast<std::size_t>(index)];
    MinerInfo* candidate = currentFriend(uid);
    // The list was replaced meanwhile: a row coming into view shows the current friend at its
    // place (rows already shown catch nobody but rebuild the list at their next tap).
    if (!candidate) {
        takeCandidates();
        // The new list may be shorter than the one the table was laid out for, so the index is
        // checked again.
        if (index < static_cast<int>(_candidateUids.size()))
            candidate = currentFriend(_candidateUids[static_cast<std::size_t>(index)]);
    }
    if (!candidate) return nullptr;
    engine::ui::Widget* row = cloneOf(_item);
    if (!row) return row;
    row->setVisible(true);
    ViewHelper::setPlayerNameTxt(widget<engine::ui::Text>(row, "lb_name"),
                                 candidate->profile ? candidate->profile->getName() : "");
    setText(row, "lb_num_floor", std::to_string(candidate->score));
    putFigure(widget(row, "ico_employee"), candidate->profile.get());
    setText(row, "lb_name_0_1_0", std::to_string(candidate->deep));
    if (auto* get = widget<engine::ui::Widget>(row, "btn_get")) {
        // The tap keeps the uid and looks the friend up anew, since the record this row was built
        // from may be gone by then. If the friend has been dropped, the list is rebuilt and nobody
        // is caught.
        btnAddClickEventListener(
            get,
            [this, uid = candidate->uid](engine::ui::Widget* sender) {
            MinerInfo* current = currentFriend(uid);
            if (!current) {
                refreshCandidates();
                return;
            }
            onBtnClick(sender, current);
            },
            kClickSound, true);
        // A friend is held until the expire time is reached: with an expire time of 1060 the
        // button is off at 1059 and on at 1060.
        const bool held = now() < candidate->getExpire();
        bool mine = false;
        if (Models::mining)
            for (const auto& slot : Models::mining->getMiners())
                if (slot && slot->uid == candidate->uid) mine = true;
        const bool enabled = !held && !mine;
        get->setTouchEnabled(enabled);
        get->setBright(enabled);
    }
    // Anchored at its lower left corner on the cell's origin, the row fills the cell exactly, as
    // both have the template's size.
    row->setAnchor({0, 0});
    row->setPosition(0, 0);
    row->setTouchEnabled(false);
    row->setTag(kRowTag);
    return row;
}

void CatchFriendsBox::onBtnClick(engine::ui::Widget* sender, MinerInfo* candidate) {
    if (sender && sender->name() == "btn_get" && Controllers::mining) Controllers::mining->clickCatchMiner(candidate);
}

void CatchFriendsBox::onCloseClick(engine::ui::Widget*) { closeThis(this); }

// Tools.

bool MineralToolUpgradeBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("minerupgrade.csb");
    initCloseBtn();
    engine::Node* root = widget(_widgetRoot, "root");
    if (missingLayout(root, "minerupgrade.csb")) return false;
    _item = widget<engine::ui::Widget>(root, "item");
    if (_item) _item->setVisible(false);
    _list = widget<engine::ui::ListView>(root, "container_list");
    // Registered in init and not in showBox, so a box shown again still reacts once to each
    // upgrade.
    NotificationManager::getInstance()
        ->getImpl(MiningToolStatus_Upgraded)
        ->addObserver(
            MiningToolStatus_Upgraded,
            [this](const MiningToolStatus&, MiningToolInfo*, const NoPayload&) { onToolUpgrade(); }, this, nullptr,
            PRIORITY_NORMAL);
    return true;
}

void MineralToolUpgradeBox::showBox() {
    BoxViewBase::showBox();
    updateList();
}

void MineralToolUpgradeBox::updateList() {
    if (!_list) return;
    _list->removeAllItems();
    if (!Models::miningToolkit) return;
    for (MiningToolInfo& tool : Models::miningToolkit->getTools())
        if (engine::ui::Widget* row = getItem(&tool)) _list->appendItem(row);
}

engine::ui::Widget* MineralToolUpgradeBox::getItem(MiningToolInfo* tool) {
    engine::ui::Widget* row = cloneOf(_item);
    // A tool without a table row has no texts or icon to show; its clone is returned before it is
    // filled or made visible.
    if (!row || !tool || !tool->getCfg()) return row;
    row->setVisible(true);
    const MiningToolCfg& cfg = *tool->getCfg();
    const int level = tool->getLevel();
    if (engine::Node* holder = widget(row, "point_tools")) {
        holder->removeAllChildren();
        // Icons and descriptions are indexed by level, starting at 0 for a tool never upgraded.
        const std::string file = "stuff/" + listAt(cfg.icon, level) + ".png";
        if (engine::Sprite* icon = engine::Sprite::create(file)) {
            icon->setPosition(holder->contentSize().width / 2, holder->contentSize().height / 2);
            holder->addChild(icon);
        }
    }
    setText(row, "lb_name", cfg.name);
    setText(row, "lb_des1", listAt(cfg.des, level));
    char levelText[32];
    std::snprintf(levelText, sizeof levelText, "Lv.%d", level);
    setText(row, "lb_level", levelText);
    if (auto* bar = widget<engine::ui::LoadingBar>(row, "bar_upgrade")) bar->setPercent(tool->getPercent());
    auto* button = widget<engine::ui::Widget>(row, "btn_upgrade");
    // At the top level there is no next step, so the price is blanked and the button disabled, and
    // neither the cost nor the next description is looked up; the latter would lie past the last
    // level.
    if (!tool->isAbleToUpgrade()) {
        setText(row, "num_upgrade", "");
        if (button) {
            button->setTouchEnabled(false);
            button->setBright(false);
        }
        show(row, "lb_des2", false);
    } else {
        // The cost at a level is the price of leaving it: a tool at level 2 shows description 2,
        // asks for cost 2 and previews description 3.
        setText(row, "num_upgrade", std::to_string(listAt(cfg.cost, level)));
        if (button) {
            addBtnClickEventListener(button, kClickSound, true);
            // onButtonClick receives only the widget, so the tag carries the tool's id to it.
            button->setTag(tool->getId());
            button->setTouchEnabled(true);
        }
        setText(row, "lb_des2", listAt(cfg.des, level + 1));
    }
    return row;
}

void MineralToolUpgradeBox::onButtonClick(engine::ui::Widget* sender) {
    if (sender && Controllers::mining) Controllers::mining->clickUpgradeTool(sender->tag());
}

void MineralToolUpgradeBox::onToolUpgrade() {
    // Reached through the status that MiningToolInfo::upgrade posts, not from the tap itself, so a
    // refused upgrade changes no row and plays no effect.
    updateList();
    if (LightEffectView* light = LightEffectView::create("cksj")) {
        const engine::Size window = engine::Director::instance().windowSize();
        light->setPosition(window.width / 2, window.height / 2);
        addChild(light, 100);
        light->show(false);
    }
    GameMusic::getInstance()->playSoundEffect("upgrade", false, 1.0F);
}

void MineralToolUpgradeBox::onCloseClick(engine::ui::Widget*) { closeThis(this); }

// Manual mining's result.

bool MiningManualRewardBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("manualEnd.csb");
    initCloseBtn();
    return !missingLayout(widget(_widgetRoot, "root"), "manualEnd.csb");
}

void MiningManualRewardBox::showBox() {
    engine::Node* root = widget(_widgetRoot, "root");
    MiningInfo* mining = Models::mining;
    const auto* rewards = mining ? &mining->getManualRewards() : nullptr;
    // The first reward is the gold, shown as the coin count; the entries after it become the cells
    // below.
    if (rewards && !rewards->empty() && rewards->front())
        setText(root, "coins_num", std::to_string(rewards->front()->count));
    auto* item = widget<engine::ui::Widget>(root, "item");
    auto* scroll = widget<engine::ui::ScrollView>(root, "reward_scroll");
    if (item && scroll) {
        const float W = scroll->contentSize().width;
        const float w = item->contentSize().width;
        const float h = item->contentSize().height;
        // Three columns leave four equal gaps: a view 340 wide with items 100 wide gives gaps of
        // 10.
        const float gap = (W - 3 * w) / 4;
        // The gold takes no cell, so eight rewards make seven cells; rounding up by threes then
        // gives three rows.
        const int n = rewards && !rewards->empty() ? static_cast<int>(rewards->size()) - 1 : 0;
        const int rows = (n + 2) / 3;
        // One gap above each row and one below the last: two rows of height 80 with gaps of 10
        // need 3 * 10 + 2 * 80 = 190.
        const engine::Size inner{W, gap * static_cast<float>(rows + 1) + h * static_cast<float>(rows)};
        // The view shrinks to a short list, so the inner area is never lower than the view itself.
        if (inner.height < scroll->contentSize().height) scroll->setContentSize(inner);
        scroll->setDirection(engine::ui::ScrollView::Direction::Vertical);
        scroll->setTouchEnabled(true);
        scroll->setBounce(true);
        scroll->setInertia(true);
        scroll->setInnerSize(inner);
        scroll->setClipping(true);
        engine::Vec2 iconPlace;
        // Read once from the template, as every clone has its icon point at the same place.
        if (engine::Node* point = widget(item, "item_point")) iconPlace = point->position();
        engine::Vec2 at;
        for (int i = 1; i <= n; ++i) {
            const RewardCfg* reward = (*rewards)[static_cast<std::size_t>(i)].get();
            engine::ui::Widget* cell = ViewHelper::cloneWidget(item);
            if (!cell || !reward) continue;
            cell->setAnchor({0, 0});
            // Heights count upwards, so the first row starts from the top of the inner area. With
            // inner height 190, item 100 by 80 and gap 10, the first three cells lie at (10, 100),
            // (120, 100) and (230, 100). The fourth starts a new row at (10, 10), one gap above
            // the bottom.
            if (i == 1) at = {gap, inner.height - h - gap};
            else if (i % 3 == 1) at = {gap, at.y - h - gap};
            else at = {at.x + w + gap, at.y};
            cell->setPosition(at);
            cell->setVisible(true);
            scroll->addChild(cell);
            if (auto* count = widget<engine::ui::Text>(cell, "item_num")) {
                char text[32];
                std::snprintf(text, sizeof text, "x%lld", static_cast<long long>(reward->count));
                count->setText(text);
                // Raised above the icon, which is added to the cell after it and would otherwise
                // cover the number.
                count->setZ(1);
            }
            if (engine::Sprite* icon = ViewHelper::getMaterialIcon(static_cast<int>(reward->cfgid), false)) {
                icon->setPosition(iconPlace);
                cell->addChild(icon);
            }
        }
    }
    // The template gives the sizes and the clones above and is not a reward itself, so it must not
    // be seen.
    if (item) item->setVisible(false);
    for (const char* name : {"btn_slots", "btn_again"})
        if (auto* button = widget<engine::ui::Widget>(root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, kClickSound, true);
    // Called last here, unlike in the list boxes, so the rewards are in place before the box is
    // shown.
    BoxViewBase::showBox();
}

void MiningManualRewardBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    if (sender->name() == "btn_again") {
        // The box hands itself to the controller and does not close itself here; closing the
        // result goes the same way through showAutoMining.
        if (Controllers::mining) Controllers::mining->showManualMining(this);
    } else if (sender->name() == "btn_slots") {
        MiningSlotsPort::get().showSlotsBox();
    }
}

void MiningManualRewardBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::mining) Controllers::mining->showAutoMining(this);
}

// The hint before manual mining.

bool MiningManualTipBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    // No close button is set up for this box; its way on is the dig button.
    initWidgetRoot("manualStart.csb");
    engine::Node* root = widget(_widgetRoot, "root");
    if (missingLayout(root, "manualStart.csb")) return false;
    if (auto* dig = widget<engine::ui::Widget>(root, "btn_dig"))
        btnAddClickEventListener(
            dig, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, kClickSound, true);
    return true;
}

void MiningManualTipBox::onBtnClick(engine::ui::Widget* sender) {
    // The controller gets the box along with the request to start, so this handler does not close
    // it.
    if (sender && sender->name() == "btn_dig" && Controllers::mining) Controllers::mining->startManualMining(this);
}
