/*
 * Builds what the list boxes have in common: a template row, filter tabs with one selected at a
 * time, and a table that asks this box for its cells. A subclass calls initTableBox from its init
 * and then supplies the row count, fillRow and onTabSelected. Cells are recycled, so each row is
 * cloned once and refilled for whatever index it shows next.
 */
#include "residents/boxes/ResidentTableBox.h"

#include "engine/Director.h"
#include "framework/ViewHelper.h"
#include "residents/boxes/ResidentBoxHelpers.h"

bool ResidentTableBox::initTableBox(const char* layout, const std::vector<std::string>& tabs, bool boxTable) {
    _showStyle = 1;
    initWidgetRoot(layout);
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = residentbox::find<engine::Node>(_widgetRoot, "root");
    _item = residentbox::find(_root, "item");
    engine::Node* holder = residentbox::find<engine::Node>(_root, "container_list");
    // find passes a null parent through as null, so the three required nodes can be tested
    // together before one is used.
    if (!_root || !_item || !holder) return false;
    // The laid-out row serves only as the source for clones and stays hidden; tableCellAtIndex
    // makes each clone visible.
    _item->setVisible(false);
    for (const std::string& name : tabs) {
        engine::ui::CheckBox* tab = findTab(name.c_str());
        if (!tab) continue;
        tab->setSelected(false);
        tab->setEventHandler([this](engine::ui::Widget* sender, int event) { onTabEvent(sender, event); });
    }
    const engine::Size size = holder->contentSize();
    _table = boxTable ? static_cast<engine::TableView*>(BoxTableView::create(this, size))
                      : engine::TableView::create(this, size);
    if (!_table) return false;
    _table->setDirection(engine::TableView::Direction::Vertical);
    _table->setFillOrder(engine::TableView::FillOrder::TopDown);
    _table->setDelegate(this);
    holder->addChild(_table);
    return true;
}

engine::ui::CheckBox* ResidentTableBox::findTab(const char* name) const {
    return residentbox::find<engine::ui::CheckBox>(_root, name);
}

void ResidentTableBox::onTabEvent(engine::ui::Widget* sender, int event) {
    auto* tab = dynamic_cast<engine::ui::CheckBox*>(sender);
    if (!tab) return;
    if (event == engine::ui::CheckBox::Unselected) {
        // The selected tab stays selected.
        tab->setSelected(true);
        return;
    }
    onTabSelected(tab);
}

void ResidentTableBox::selectTab(engine::ui::CheckBox* tab) {
    // A refresh passes the selected tab in again, and the comparison keeps it from being switched
    // off first. A null tab leaves none selected.
    if (_tab && _tab != tab) _tab->setSelected(false);
    if (tab) tab->setSelected(true);
    _tab = tab;
}

engine::Size ResidentTableBox::tableCellSizeForIndex(engine::TableView*, int index) {
    engine::Size size = _item ? _item->contentSize() : engine::Size{};
    // Rows after the first are taller by a gap of 0.92 percent of the window width: a width of
    // 1000 adds 9.2.
    if (index != 0) size.height += engine::Director::instance().windowSize().width * 0.0092F;
    return size;
}

engine::TableCell* ResidentTableBox::tableCellAtIndex(engine::TableView* table, int index) {
    engine::TableCell* cell = table->reusableCell();
    if (!cell) {
        cell = engine::TableCell::create();
        engine::ui::Widget* row = ViewHelper::cloneWidget(_item);
        if (row) {
            row->setAnchor({0.0F, 0.0F});
            row->setPosition(0.0F, 0.0F);
            row->setTouchEnabled(false);
            row->setVisible(true);
            cell->addChild(row, 0, kRowTag);
        }
    }
    // Runs for new and recycled cells alike, so fillRow must overwrite whatever the former index
    // left. If cloning failed, the cell has no row and stays empty.
    if (auto* row = dynamic_cast<engine::ui::Widget*>(cell->childByTag(kRowTag))) fillRow(row, index);
    return cell;
}

void ResidentTableBox::onCloseClick(engine::ui::Widget*) { residentbox::closeBox(this); }
