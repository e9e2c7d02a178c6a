/*
 * Drives three containers over a visited tower: the friend buttons, a confirm panel and a talk
 * bubble. Clicks go through onBtnClick, which either switches the confirm panel itself or hands
 * the action to the social controller. The find game's start and end come back as status
 * notifications registered in init, and those handlers swap the containers. While the game runs,
 * showFindGameInfo keeps a repeating action on the bubble, which onEndFindGame stops.
 */
#include "social/views/FriendMainUI.h"

#include <string>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/ResidentCfg.h"
#include "engine/Actions.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/views/ResidentView.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;

// The layout root has to exist before the containers are sought and the observers added; on
// failure init returns with none registered.
bool FriendMainUI::init() {
    if (!UIViewBase::init()) return false;
    initRoot("friendHouse.csb");
    if (!_root) return false;
    _friendContainer = seek(_root, "cotainer_friend");
    _talkContainer = seek(_root, "cotianer_talk");
    _confirmContainer = seek(_root, "ico_task");
    socialviews::show(_talkContainer, false);
    socialviews::show(_confirmContainer, false);

    // Finds a button by name inside the given container and routes its click to onBtnClick. It
    // returns null when the layout lacks the button, so one missing name does not stop the rest
    // from being wired.
    auto wire = [this](engine::Node* container, const char* name) -> engine::ui::Widget* {
        auto* button = seek<engine::ui::Widget>(container, name);
        if (button)
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* s) { onBtnClick(s); }, "btn_normal");
        return button;
    };
    engine::ui::Widget* add = wire(_friendContainer, "btn_friendHouse");
    // The friend state is read once here; later changes reach the button through setAddBtnVisible.
    socialviews::show(add, Models::isFriend == FriendState_None);
    wire(_friendContainer, "btn_friend");
    // Hidden at first: updateFindGameBtnState reveals it after a server-enable or game-end
    // notification, if the model then has the game enabled.
    socialviews::show(seek(_friendContainer, "btn_getFriend"), false);
    wire(_friendContainer, "btn_getFriend");
    wire(_talkContainer, "btn_close");
    wire(_confirmContainer, "btn_sure");
    wire(_confirmContainer, "btn_cancel");

    auto* manager = NotificationManager::getInstance();
    manager->getImpl(FloorStatus_FindGameStarted)
        ->addObserver(
            FloorStatus_FindGameStarted,
            [this](const FloorStatus&, FloorInfoBase*, const FloorEvent&) { onStartFindGame(); }, this, nullptr,
            PRIORITY_NORMAL);
    manager->getImpl(FloorStatus_FindGameEnded)
        ->addObserver(
            FloorStatus_FindGameEnded,
            [this](const FloorStatus&, FloorInfoBase*, const FloorEvent&) { onEndFindGame(); }, this, nullptr,
            PRIORITY_NORMAL);
    manager->getImpl(SocialStatus_ServerEnableChanged)
        ->addObserver(
            SocialStatus_ServerEnableChanged,
            [this](const SocialStatus&, SocialInfo*, const NoPayload&) { onActivateFindGame(); }, this, nullptr,
            PRIORITY_NORMAL);
    return true;
}

// One handler serves the three containers and tells the buttons apart by widget name, so names
// must differ between containers and match those wired in init.
void FriendMainUI::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    const std::string& name = sender->name();
    SocialController* social = Controllers::social;
    if (name == "btn_friend") {
        if (social) social->clickBackHome();
    } else if (name == "btn_friendHouse") {
        if (social) social->clickAddStranger();
    } else if (name == "btn_getFriend") {
        // This asks first; the game is requested from the controller by "btn_sure", and the
        // containers change when the started status arrives.
        showConfirmContainer();
    } else if (name == "btn_sure") {
        if (social) social->clickStartFindGame();
    } else if (name == "btn_cancel") {
        closeConfirmContainer();
    } else if (name == "btn_close") {
        if (social) social->clickCloseFindGame();
    }
}

void FriendMainUI::setAddBtnVisible(bool visible) {
    socialviews::show(seek(_friendContainer, "btn_friendHouse"), visible);
}

// The player's own figure is put in on each opening, and closeConfirmContainer takes it out again.
// Without a user model the profile passed is null.
void FriendMainUI::showConfirmContainer() {
    if (!_confirmContainer) return;
    _confirmContainer->setVisible(true);
    ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
    socialviews::putFigure(seek(_confirmContainer, "point_employee"), profile, ResidentView::STATE_BOX, kAvatarScale);
}

void FriendMainUI::closeConfirmContainer() {
    if (!_confirmContainer) return;
    _confirmContainer->setVisible(false);
    if (engine::Node* holder = seek(_confirmContainer, "point_employee")) holder->removeAllChildren();
}

// Talk and friend containers take turns: this shows the first and hides the second, and
// onEndFindGame does the reverse.
void FriendMainUI::onStartFindGame() {
    socialviews::show(_talkContainer, true);
    socialviews::show(_friendContainer, false);
    socialviews::show(_confirmContainer, false);
    socialviews::putFigure(seek(_talkContainer, "point_employee"), Models::user ? Models::user->getProfile() : nullptr,
                           ResidentView::STATE_BOX, kAvatarScale);
    // Starts the bubble's cycle, which then renews itself until its actions are stopped.
    showFindGameInfo(false);
}

void FriendMainUI::onEndFindGame() {
    socialviews::show(_talkContainer, false);
    socialviews::show(_friendContainer, true);
    if (engine::Node* holder = seek(_talkContainer, "point_employee")) holder->removeAllChildren();
    // The bubble's lines run on as long as the talk container lives; a hidden one needs none.
    if (engine::Node* bubble = seek(_talkContainer, "ico_paopao")) engine::stopActions(bubble);
    // The enabled state may have changed during the game, so the button is set from the model
    // again on return.
    updateFindGameBtnState();
}

void FriendMainUI::onActivateFindGame() { updateFindGameBtnState(); }

// Shows one line in the bubble and schedules the next. A wrongFloor line lasts for one round,
// since the scheduled call passes false and so goes back to the ordinary lines.
void FriendMainUI::showFindGameInfo(bool wrongFloor) {
    engine::Node* bubble = seek(_talkContainer, "ico_paopao");
    if (!bubble) return;
    // A call in the middle of a round must end the running sequence first, or two cycles would
    // show and hide the same bubble against each other.
    engine::stopActions(bubble);
    if (!Configures::residentTalk) throw std::out_of_range(kCfgKeyNotFound);
    const ResidentTalkCfg& talk = *Configures::residentTalk;
    const auto kind =
        static_cast<ResidentTalkType>(wrongFloor ? ResidentView::TALK_FIND_WRONG : ResidentView::TALK_FIND);
    const std::vector<ResidentTalkItem*>* lines = cfgAt(talk.talks, kind);
    // An empty list would give an upper bound of -1 below, so it is ruled out first. The bubble
    // then keeps its former text but still goes through its cycle.
    if (lines && !lines->empty()) {
        // With four lines the bounds passed are 0 and 3, the first and last index.
        const long pick = Utils::getRandomNumber(0, static_cast<long>(lines->size()) - 1);
        if (const ResidentTalkItem* line = (*lines)[static_cast<std::size_t>(pick)])
            socialviews::setText(bubble, "lb_txt", line->des);
    }
    // With find_show 3 and find_hide 5, the bubble is up for 3, gone for 5, and after 8 in all a
    // new line is picked.
    engine::runAction(bubble, engine::action::sequence({
                                  engine::action::show(),
                                  engine::action::delay(static_cast<float>(talk.find_show)),
                                  engine::action::hide(),
                                  engine::action::delay(static_cast<float>(talk.find_hide)),
                                  engine::action::call([this] { showFindGameInfo(false); }),
                              }));
}

// Safe to repeat: visibility is set on each call, while the light is added once and recognised by
// its tag afterwards. As a child of the button, the light disappears along with it.
void FriendMainUI::updateFindGameBtnState() {
    auto* button = seek<engine::ui::Widget>(_friendContainer, "btn_getFriend");
    if (!button) return;
    button->setVisible(Models::social && Models::social->getFindGameEnabled());
    if (button->childByTag(kLightTag)) return;
    if (auto* light = LightEffectView::create(kLightEffect)) {
        button->addChild(light, kLightTag, kLightTag);
        // Half the button's size in its own coordinates, so a 120 by 80 button gets its light at
        // (60, 40).
        light->setPosition(button->contentSize().width / 2, button->contentSize().height / 2);
        light->show(true);
    }
}
