/*
 * Builds the settings panel from set.csb and turns its clicks into main-UI items, music switches
 * or calls on the social port. init wires the widgets and clones the channel's extra buttons into
 * their slots; showBox then copies the stored switch states into the ticks, so it relies on the
 * rows that init found. The about and gift panels are nodes of the same tree, and their visibility
 * decides what the close button does. The gift panel opens and closes through one method because a
 * touch holder has to come and go with it.
 */
#include "player/views/SettingBox.h"

#include <cstdio>

#include "engine/EventDispatcher.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameMusic.h"
#include "framework/ViewHelper.h"
#include "kit/MarketChannelConfMgr.h"
#include "player/Models.h"
#include "player/PlayerSocial.h"
#include "player/UIController.h"
#include "player/UserInfo.h"
#include "player/views/ViewFind.h"

using playerviews::seek;
using playerviews::show;

namespace {
// Closing finds the gift panel's touch holder by this tag, so no pointer to it has to be kept.
constexpr int kTouchHolderTag = 100;

// Without a UI controller the click is dropped.
void sendItem(int item) {
    if (Controllers::ui) Controllers::ui->clickItem(item);
}
}  // namespace

// The order matters: the k-th name goes into the k-th slot of the arrangement for that many
// buttons, so for "mqq" btn_archive lands in n_3_2. A name needs a template under "bottom" and a
// branch in onBtnClick to be of use. A channel not listed here gets the last list.
std::vector<std::string> SettingBox::channelButtons(const std::string& channel) {
    if (channel == "dianxin") return {"btn_giftID", "btn_about", "btn_moreGames"};
    if (channel == "mqq") return {"btn_giftID", "btn_archive", "btn_logout"};
    if (channel == "ios" || channel == "gp") return {};
    return {"btn_giftID", "btn_archive"};
}

bool SettingBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("set.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    if (!_root) return false;

    _about = seek(_root, "about");
    _gift = seek(_root, "giftID");
    show(_about, false);
    show(_gift, false);
    _music = seek(_root, "cotainer_select1");
    _effect = seek(_root, "cotainer_select2");
    _notice = seek(_root, "cotainer_select3");
    _input = seek<engine::ui::TextField>(_root, "lb_in");
    if (_input) _input->setEventHandler([this](engine::ui::Widget* s, int e) { textFieldEvent(s, e); });

    for (const char* name : {"btn_sure", "btn_cancel"}) {
        btnAddClickEventListener(
            seek<engine::ui::Widget>(_gift, name), [this](engine::ui::Widget* s) { onBtnClick(s); }, "btn_normal",
            true);
    }
    // The rows are kept as plain nodes, so they are cast back to widgets to take clicks.
    // onCheckboxClick later compares the sender with these same pointers.
    for (engine::Node* box : {_music, _effect, _notice}) {
        btnAddClickEventListener(
            dynamic_cast<engine::ui::Widget*>(box), [this](engine::ui::Widget* s) { onCheckboxClick(s); }, "btn_normal",
            true);
    }

    const std::string channel = QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
    engine::logTag(engine::LogLevel::Debug, "setting", "getMarketChannelName: %s", channel.c_str());
    const std::vector<std::string> extra = channelButtons(channel);

    engine::Node* templates = seek(_root, "bottom");
    engine::Node* slots = seek(_root, "btn_pos");
    // The originals stay hidden and just supply clones, while the slots' parent must be visible or
    // the buttons hung under it would not show.
    show(templates, false);
    show(slots, true);
    const int n = static_cast<int>(extra.size());
    for (int k = 1; k <= n; ++k) {
        const std::string& name = extra[static_cast<std::size_t>(k - 1)];
        auto* source = seek<engine::ui::Widget>(templates, name.c_str());
        char slotName[32];
        // The slot name holds the button count as well as the index, so the layout can space two
        // buttons (n_2_1, n_2_2) differently from three (n_3_1 to n_3_3).
        std::snprintf(slotName, sizeof slotName, "n_%d_%d", n, k);
        engine::Node* slot = seek(slots, slotName);
        engine::ui::Widget* button = ViewHelper::cloneWidget(source);
        // A missing template or slot costs that one button; the others are still placed.
        if (!button || !slot) {
            engine::logTag(engine::LogLevel::Error, "setting", "no %s or slot %s in set.csb", name.c_str(), slotName);
            continue;
        }
        button->setVisible(true);
        // With a centred anchor at 0, 0 the button sits in the middle of its slot, wherever its
        // template stood.
        button->setAnchor({0.5F, 0.5F});
        button->setPosition(0, 0);
        btnAddClickEventListener(
            button, [this](engine::ui::Widget* s) { onBtnClick(s); }, "btn_normal", true);
        slot->addChild(button);
    }
    show(_gift, false);
    return true;
}

// The ticks are read afresh at each showing, since init leaves them as the layout has them.
// Without a user model the notice row shows as off.
void SettingBox::showBox() {
    BoxViewBase::showBox();
    GameMusic* music = GameMusic::getInstance();
    show(seek(_music, "ico_select"), music->getMusicSwitch());
    show(seek(_effect, "ico_select"), music->getEffectSwitch());
    show(seek(_notice, "ico_select"), Models::user && Models::user->getIsEnableNotice());
}

// The tick itself holds the state: it is flipped first and its new visibility becomes the value,
// so a hidden tick turns visible and sends true. The notice row passes on just the click, without
// that value.
void SettingBox::onCheckboxClick(engine::ui::Widget* sender) {
    engine::Node* mark = seek(sender, "ico_select");
    if (!sender || !mark) return;
    const bool on = !mark->isVisible();
    mark->setVisible(on);
    if (sender == _music) GameMusic::getInstance()->setMusicSwitch(on);
    else if (sender == _effect) GameMusic::getInstance()->setEffectSwitch(on);
    else if (sender == _notice) sendItem(UIController::ITEM_NOTICE);
}

// Dispatch goes by widget name, so a button cloned in init is recognised here through the name it
// shares with its template.
void SettingBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    const std::string& name = sender->name();
    if (name == "btn_giftID") {
        sendItem(UIController::ITEM_GIFT_ID);
        setGiftContainerVisible(true);
    } else if (name == "btn_about") {
        sendItem(UIController::ITEM_ABOUT);
        if (_about && !_about->isVisible()) _about->setVisible(true);
    } else if (name == "btn_moreGames") {
        sendItem(UIController::ITEM_MORE_GAMES);
    } else if (name == "btn_sure") {
        sendItem(UIController::ITEM_GIFT_CODE);
    } else if (name == "btn_cancel") {
        setGiftContainerVisible(false);
    } else if (name == "btn_logout") {
        PlayerSocialPort::get().logout();
    } else if (name == "btn_archive") {
        PlayerSocialPort::get().uploadSave();
    } else if (name == "btn_rate") {
        sendItem(UIController::ITEM_RATE);
    }
}

// The label marks where the input goes: on opening it is hidden, and an empty holder with the same
// geometry takes over its touches.
void SettingBox::setGiftContainerVisible(bool visible) {
    if (!_gift) return;
    engine::Node* label = seek(_gift, "cotainer_lb");
    engine::Node* parent = label ? label->parent() : nullptr;
    if (!visible) {
        _gift->setVisible(false);
        if (parent) parent->removeChildByTag(kTouchHolderTag);
        return;
    }
    // A second opening would stack another holder and listener on the first, so an open panel is
    // left as it is, typed text included.
    if (_gift->isVisible()) return;
    if (_input) _input->setText("");
    _gift->setVisible(true);
    if (!label || !parent) return;
    label->setVisible(false);
    engine::Node* holder = engine::Node::create();
    holder->setAnchor(label->anchor());
    holder->setContentSize(label->contentSize());
    holder->setPosition(label->position());
    // One level above the label, under the same parent, so that the copied position and anchor
    // mean the same spot.
    parent->addChild(holder, label->z() + 1, kTouchHolderTag);
    auto* listener = engine::TouchListener::create();
    listener->setSwallow(true);
    engine::ui::TextField* input = _input;
    listener->onBegan = [holder, input](const engine::Touch& touch) {
        const engine::Vec2 p = holder->toLocal(touch.location);
        const engine::Size s = holder->contentSize();
        // The point is in the holder's own space, so the box runs from 0 to its size with the
        // edges included: in a 200 by 50 holder, (200, 50) still opens the keyboard. A touch
        // outside closes it and is not claimed, so it can go on to whatever lies beneath.
        if (p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height) {
            if (input) input->openKeyboard();
            return true;
        }
        if (input) input->closeKeyboard();
        return false;
    };
    engine::EventDispatcher::instance().add(listener, holder);
}

// Takes one layer per click: about first, then gift, then the box itself. With both panels up, the
// box goes at the third click.
void SettingBox::onCloseClick(engine::ui::Widget*) {
    if (_about && _about->isVisible()) {
        _about->setVisible(false);
    } else if (_gift && _gift->isVisible()) {
        // The panel's own closing also drops the keyboard's touch holder.
        setGiftContainerVisible(false);
    } else if (Controllers::box) {
        Controllers::box->closeBox(this);
    }
}
