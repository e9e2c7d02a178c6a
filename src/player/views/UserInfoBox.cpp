/*
 * Shows the player's card and redraws it whole whenever the dress, name or profile changes. init
 * loads the layout, wires the two buttons and hides the bonus templates; showBox subscribes to the
 * notifications, and each of them leads to onUpdate, which reads the models again instead of using
 * the event's data. Bonuses are drawn by cloning a template per kind into the next free slot, so
 * the templates must stay in the tree as hidden sources.
 */
#include "player/views/UserInfoBox.h"

#include <cstdio>
#include <cstdlib>

#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "player/views/FriendCount.h"
#include "player/views/ViewFind.h"
#include "residents/HumanResourceInfo.h"
#include "residents/views/ResidentView.h"
#include "tower/BuildingInfo.h"

using playerviews::seek;

namespace {
// onUpdate bounds its index by kSlotCount from the header, so the two must agree in length.
const char* const kSlots[] = {"point1", "point2", "point3", "point4", "point5"};

// A label that is absent or of another type is skipped without a word.
void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = seek<engine::ui::Text>(root, name)) label->setText(text);
}
}  // namespace

// The map is ordered by key, which makes bonuses fill the slots in order of kind. The same keys
// are passed to getDecorationAddition, so they have to match the kinds it knows.
const std::map<int, std::string>& UserInfoBox::itemTemplates() {
    static const std::map<int, std::string> map = {
        {ITEM_GOODS_USE, "item_buff_goods_use"},
        {ITEM_COIN, "item_buff_coin"},
        {ITEM_TIME, "item_buff_time"},
        {ITEM_GOODS_RECOVERY, "item_buff_goods_recovery"},
        {ITEM_ELEVATOR_COINS, "item_buff_elevator_coins"},
    };
    return map;
}

// The sign comes from the kind and the value gives just the size: ITEM_TIME with 5 gives "-5%",
// and ITEM_GOODS_RECOVERY with -3 gives "+3". Taking the absolute value keeps a negative input
// from printing two signs.
std::string UserInfoBox::bonusText(int kind, int value) {
    char text[32];
    const bool minus = kind == ITEM_GOODS_USE || kind == ITEM_TIME;
    std::snprintf(text, sizeof text, minus ? "-%d" : "+%d", std::abs(value));
    std::string out = text;
    if (kind != ITEM_GOODS_RECOVERY) out += "%";
    return out;
}

bool UserInfoBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("imformationOfPerson.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    if (!_root) return false;
    for (const char* name : {"btn_change", "btn_edit"}) {
        btnAddClickEventListener(
            seek<engine::ui::Widget>(_root, name), [this](engine::ui::Widget* s) { onBtnClick(s); }, "btn_normal",
            true);
    }
    // These are the patterns onUpdate clones from; the clones are made visible one by one.
    for (auto& [kind, name] : itemTemplates()) playerviews::show(seek(_root, name.c_str()), false);
    return true;
}

void UserInfoBox::showBox() {
    BoxViewBase::showBox();
    auto* manager = NotificationManager::getInstance();
    // Dropping the earlier subscriptions first keeps a second showing from registering the same
    // handlers twice.
    manager->removeObserverAll(this);
    ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
    // Without a profile there is no dress to follow; a null filter would hear every resident.
    if (profile) {
        manager->getImpl(ResidentStatus_Dressed)
            ->addObserver(
                ResidentStatus_Dressed, [this](const ResidentStatus&, ResidentInfo*, const NoPayload&) { onUpdate(); },
                this, profile, PRIORITY_NORMAL);
    }
    // Draws the present state at once, since the observers report just later changes.
    onUpdate();
    if (Models::user) {
        manager->getImpl(UserStatus_ProfileRenamed)
            ->addObserver(
                UserStatus_ProfileRenamed, [this](const UserStatus&, UserInfo*, const UserEvent&) { onUpdate(); }, this,
                Models::user, PRIORITY_NORMAL);
        manager->getImpl(UserStatus_ProfileReplaced)
            ->addObserver(
                UserStatus_ProfileReplaced, [this](const UserStatus&, UserInfo*, const UserEvent&) { onUpdate(); },
                this, Models::user, PRIORITY_NORMAL);
    }
}

// Can run any number of times, because the old figure and bonus clones are removed before new ones
// go in. A missing model reads as 0 or an empty name.
void UserInfoBox::onUpdate() {
    if (!_root) return;
    BuildingInfo* building = Models::building;
    setText(_root, "lb_num_floor", std::to_string(building ? building->getFloorCount() : 0));
    setText(_root, "lb_num_store", std::to_string(building ? building->getFloorCount(FloorType_Shop) : 0));
    setText(_root, "lb_num_employee", std::to_string(Models::hr ? Models::hr->residents.size() : 0));
    setText(_root, "lb_num_friend", std::to_string(FriendCountPort::get().friendsCount()));

    ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
    if (engine::Node* holder = seek(_root, "ico_employee")) {
        holder->removeAllChildren();
        if (profile) {
            if (auto* figure = engine::create<ResidentView>(profile)) {
                figure->entryState(ResidentView::STATE_PLAYER_INFO);
                holder->addChild(figure);
                figure->setScale(1.2F);
            }
        }
    }
    ViewHelper::setPlayerNameTxt(seek<engine::ui::Text>(_root, "lb_name"),
                                 profile ? profile->getName() : std::string());
    char id[32];
    std::snprintf(id, sizeof id, "id:%d", Models::user ? static_cast<int>(Models::user->getUId()) : 0);
    setText(_root, "lb_id", id);

    // The loop below touches just the slots it fills, so without this a bonus that has ended would
    // stay on the card.
    for (const char* slot : kSlots) {
        if (engine::Node* node = seek(_root, slot)) node->removeAllChildren();
    }
    // Counts filled slots, not kinds, so the bonuses close up: with values for kinds 2 and 5
    // alone, they go to point1 and point2.
    std::size_t next = 0;
    for (auto& [kind, name] : itemTemplates()) {
        const int value = profile ? profile->getDecorationAddition(kind) : 0;
        if (value == 0 || next >= kSlotCount) continue;
        engine::ui::Widget* clone = ViewHelper::cloneWidget(seek<engine::ui::Widget>(_root, name.c_str()));
        engine::Node* slot = seek(_root, kSlots[next]);
        // The index has not moved yet, so a kind without a template leaves no gap.
        if (!clone || !slot) continue;
        ++next;
        clone->setVisible(true);
        clone->setPosition(0, 0);
        // The search starts at the clone because the templates in the tree can hold a label of the
        // same name.
        setText(clone, "lb_num_buff", bonusText(kind, value));
        slot->addChild(clone);
    }
}

// Both ways out need the user controller. The edit path also hands over this box, while the dress
// path does not.
void UserInfoBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::user) return;
    if (sender->name() == "btn_edit") Controllers::user->clickChangeProfile(this);
    else if (sender->name() == "btn_change") Controllers::user->clickChangeDecoration();
}

void UserInfoBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
