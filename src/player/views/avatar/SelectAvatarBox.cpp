/*
 * Prepares the avatar choice of a new player and passes the decisions on: gender, random name and
 * confirmation all go to AvatarChoicesPort. init hides the back button and lays an invisible touch
 * node over the name, and showBox starts with the boy's check box.
 */
#include "player/views/avatar/SelectAvatarBox.h"

#include "engine/EventDispatcher.h"
#include "engine/ui/Widgets.h"
#include "framework/ViewHelper.h"
#include "player/views/ViewFind.h"
#include "player/views/avatar/AvatarChoices.h"

using playerviews::seek;

const std::vector<std::string>& SelectAvatarBox::slotNames() const {
    static const std::vector<std::string> slots = {"point1", "point2", "point3"};
    return slots;
}

bool SelectAvatarBox::init() {
    if (!AvatarBoxBase::init()) return false;
    // A new player has no avatar to go back to.
    playerviews::show(seek(_root, "btn_back"), false);
    engine::Node* labels = seek(_root, "cotainer_lb");
    if (labels && labels->parent()) {
        labels->setVisible(false);
        // Takes over the labels' anchor, size, position and parent, so it covers the same area,
        // one step higher in z order.
        _nameTouch = engine::Node::create();
        _nameTouch->setAnchor(labels->anchor());
        _nameTouch->setContentSize(labels->contentSize());
        _nameTouch->setPosition(labels->position());
        labels->parent()->addChild(_nameTouch, labels->z() + 1, kNameTouchTag);
        auto* listener = engine::TouchListener::create();
        listener->setSwallow(true);
        // A touch on the name opens the keyboard and is claimed by returning true. One elsewhere
        // closes the keyboard and returns false, leaving it unclaimed.
        listener->onBegan = [this](const engine::Touch& touch) {
            if (!isVisible() || !_nameField || !_nameTouch) return false;
            if (ViewHelper::getNodeWorldRect(_nameTouch).contains(touch.location)) {
                _nameField->openKeyboard();
                return true;
            }
            _nameField->closeKeyboard();
            return false;
        };
        engine::EventDispatcher::instance().add(listener, _nameTouch);
    }
    return true;
}

void SelectAvatarBox::showBox() {
    BoxViewBase::showBox();
    selectCheckBox(checkBoxOf(GenderType_Boy));
}

void SelectAvatarBox::onGender(GenderType gender) { AvatarChoicesPort::get().chooseGender(this, gender); }

void SelectAvatarBox::onRandomClick() { AvatarChoicesPort::get().drawName(this); }

void SelectAvatarBox::onSureClick() { AvatarChoicesPort::get().saveProfile(_name, getSelectedResident()); }
