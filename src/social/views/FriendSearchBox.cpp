/*
 * Collects typed text and hands it to one of two call-backs given to showBox. Text field events
 * copy the field's content into _text, and the confirm button passes that copy on. The click
 * handler does not close the box itself.
 */
#include "social/views/FriendSearchBox.h"

#include "social/views/SocialViewFind.h"

using socialviews::seek;

bool FriendSearchBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("findFriend.csb");
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    for (const char* name : {"btn_cancel", "btn_sure"})
        if (auto* button = seek<engine::ui::Widget>(root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    if (auto* field = seek<engine::ui::TextField>(root, "lb_in"))
        field->setEventHandler([this](engine::ui::Widget* sender, int event) { onTextFieldEvent(sender, event); });
    return true;
}

void FriendSearchBox::showBox(const BoxCallback& ok, const BoxCallback& cancel) {
    BoxViewBase::showBox();
    _okCallback = ok;
    _cancelCallback = cancel;
}

// Runs on every event kind, so _text follows the field whatever the event number says.
void FriendSearchBox::onTextFieldEvent(engine::ui::Widget* sender, int) {
    if (auto* field = dynamic_cast<engine::ui::TextField*>(sender)) _text = field->text();
}

void FriendSearchBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender) return;
    if (sender->name() == "btn_cancel") {
        if (_cancelCallback) _cancelCallback(nullptr);
    } else if (sender->name() == "btn_sure") {
        // Empty text is ignored and the box stays up. The call-back gets the address of the
        // member, so it must copy the text if it needs it beyond the box's life.
        if (_okCallback && !_text.empty()) _okCallback(&_text);
    }
}
