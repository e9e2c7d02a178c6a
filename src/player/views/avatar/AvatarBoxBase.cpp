/*
 * Builds the shared avatar layout and keeps one gender and one figure selected. init wires the
 * buttons and hides the two item templates; a tap on a gender goes through selectCheckBox to the
 * subclass's onGender, which can answer with a list for setResidentView. That clones a template
 * into the slots and selects the first item. The resident travels as the item's user pointer, so
 * it must outlive the item.
 */
#include "player/views/avatar/AvatarBoxBase.h"

#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/ResidentCfg.h"
#include "engine/Director.h"
#include "engine/ui/Widgets.h"
#include "player/views/ViewFind.h"
#include "residents/views/ResidentView.h"
#include "tower/ResidentInfo.h"

using playerviews::seek;
using playerviews::show;

// Fails without the base, the layout or its root node, so later methods can rely on _root; the
// background and the name field may be absent.
bool AvatarBoxBase::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("newPlayer.csb");
    if (!_widgetRoot) return false;
    _root = seek(_widgetRoot, "root");
    if (!_root) return false;

    if (engine::Node* bg = seek(_root, "bg")) {
        const engine::Size window = engine::Director::instance().windowSize();
        const engine::Size size = bg->contentSize();
        // Each axis is scaled on its own, so a 500 by 400 picture in a 1000 by 600 window gets 2
        // and 1.5 and fills it, at the cost of its proportions.
        if (size.width > 0 && size.height > 0) bg->setScale(window.width / size.width, window.height / size.height);
    }
    btnAddClickEventListener(
        seek<engine::ui::Widget>(_root, "btn_random"), [this](engine::ui::Widget*) { onRandomClick(); }, "btn_normal",
        true);
    btnAddClickEventListener(
        seek<engine::ui::Widget>(_root, "btn_sure"), [this](engine::ui::Widget*) { onSureClick(); }, "btn_normal",
        true);
    for (const char* name : {"check_boy", "check_girl"}) {
        btnAddClickEventListener(
            seek<engine::ui::Widget>(_root, name), [this](engine::ui::Widget* s) { onCheckClick(s); }, "btn_normal",
            true);
    }
    _boyTemplate = seek<engine::ui::Widget>(_root, "item_boy");
    _girlTemplate = seek<engine::ui::Widget>(_root, "item_girl");
    show(_boyTemplate, false);
    show(_girlTemplate, false);
    _nameField = seek<engine::ui::TextField>(_root, "name_in");
    if (_nameField) {
        _nameField->setMaxLength(0);
        // The text is copied whatever the event code, so _name follows typing.
        _nameField->setEventHandler([this](engine::ui::Widget*, int) {
            if (_nameField) _name = _nameField->text();
        });
    }
    return true;
}

engine::ui::CheckBox* AvatarBoxBase::checkBoxOf(GenderType gender) const {
    return seek<engine::ui::CheckBox>(_root, gender == GenderType_Boy ? "check_boy" : "check_girl");
}

void AvatarBoxBase::onCheckClick(engine::ui::Widget* sender) {
    selectCheckBox(dynamic_cast<engine::ui::CheckBox*>(sender));
}

void AvatarBoxBase::selectCheckBox(engine::ui::CheckBox* check) {
    if (!check) return;
    if (_selectedCheck && _selectedCheck != check) _selectedCheck->setSelected(false);
    // The widget flips itself on a tap; a chosen gender stays chosen.
    check->setSelected(true);
    _selectedCheck = check;
    // The gender is read from the widget's tag, so the layout's tags have to match the GenderType
    // values.
    onGender(static_cast<GenderType>(check->tag()));
}

void AvatarBoxBase::setName(const std::string& name) {
    _name = name;
    if (_nameField) _nameField->setText(name);
}

void AvatarBoxBase::setResidentView(const std::vector<ResidentInfo*>& residents) {
    const std::vector<std::string>& slots = slotNames();
    // Checked before a slot is touched: with three slots, two residents throw and leave the old
    // figures in place, while five fill the slots with the first three.
    if (residents.size() < slots.size()) throw std::out_of_range(kCfgKeyNotFound);
    // Dropped before the slots are emptied, since selectItem would otherwise clear the marks on an
    // item that may already be gone.
    _selectedItem = nullptr;
    engine::ui::Widget* first = nullptr;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        engine::Node* slot = seek(_root, slots[i].c_str());
        // A missing slot skips its resident too, because both share the index.
        if (!slot) continue;
        slot->removeAllChildren();
        engine::ui::Widget* item = getItem(residents[i]);
        if (!item) continue;
        slot->addChild(item);
        if (!first) first = item;
    }
    selectItem(first);
}

engine::ui::Widget* AvatarBoxBase::getItem(ResidentInfo* resident) {
    ResidentCfg* cfg = resident ? resident->getResidentCfg() : nullptr;
    if (!cfg) throw std::out_of_range(kCfgKeyNotFound);
    engine::ui::Widget* item = ViewHelper::cloneWidget(cfg->sex == GenderType_Boy ? _boyTemplate : _girlTemplate);
    if (!item) return nullptr;
    item->setPosition(0, 0);
    item->setUserPointer(resident);
    item->setVisible(true);
    item->setTouchEnabled(true);
    btnAddClickEventListener(
        item, [this](engine::ui::Widget* s) { onItemClick(s); }, "btn_normal", true);
    if (engine::Node* holder = seek(item, "ico_employee")) {
        holder->removeAllChildren();
        if (auto* figure = engine::create<ResidentView>(resident)) {
            holder->addChild(figure);
            figure->entryState(ResidentView::STATE_AVATAR_CHOICE);
            figure->setScale(kFigureScale);
        }
    }
    show(seek(item, "bg_select"), false);
    show(seek(item, "select"), false);
    return item;
}

void AvatarBoxBase::selectItem(engine::ui::Widget* item) {
    // A second tap on the selected item changes nothing.
    if (item == _selectedItem) return;
    if (_selectedItem) {
        show(seek(_selectedItem, "bg_select"), false);
        show(seek(_selectedItem, "select"), false);
    }
    _selectedItem = item;
    if (item) {
        show(seek(item, "bg_select"), true);
        show(seek(item, "select"), true);
    }
}

void AvatarBoxBase::onItemClick(engine::ui::Widget* sender) { selectItem(sender); }

ResidentInfo* AvatarBoxBase::getSelectedResident() const {
    // The pointer was stored as ResidentInfo* in getItem and must be cast back to that same type.
    return _selectedItem ? static_cast<ResidentInfo*>(_selectedItem->userPointer()) : nullptr;
}
