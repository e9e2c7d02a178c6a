/*
 * Builds the bag as a vertical list of rows, each a clone of one hidden row that init assembles
 * from the layout's item template. Every showing clears the list and refills it from Models::bag,
 * so no cell keeps anything from an earlier showing. Cells are found by tag: init numbers them
 * inside the row template, and updateListView relies on the clones keeping those numbers.
 */
#include "player/views/BagBoxView.h"

#include <vector>

#include "engine/ui/ScrollView.h"
#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "player/BagInfo.h"
#include "player/Models.h"
#include "player/views/ViewFind.h"

using playerviews::seek;
using playerviews::show;

bool BagBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("bag.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = seek(_widgetRoot, "root");
    _item = seek<engine::ui::Widget>(_root, "item");
    _page = seek(_root, "container_page");
    show(seek(_root, "container_scroll"), false);
    // seek answers null for a null root, so the lookups above run unchecked and this one test
    // covers the three nodes the view cannot do without.
    if (!_root || !_item || !_page) return false;

    _list = engine::ui::ListView::create();
    _list->setDirection(engine::ui::ScrollView::Direction::Vertical);
    _list->setAnchor({0, 0});
    _list->setPosition(0, 0);
    _list->setContentSize(kListWidth, kListHeight);
    _page->addChild(_list);

    _row = engine::ui::Panel::create();
    _row->setContentSize(kListWidth, kRowHeight);
    for (int i = 0; i < kCellsPerRow; ++i) {
        engine::ui::Widget* cell = ViewHelper::cloneWidget(_item);
        // The layout keeps its template hidden; a clone is a cell the player must see.
        cell->setVisible(true);
        // The list's width is split into equal shares, and cell i starts i shares from the left
        // edge.
        cell->setPosition(kListWidth / kCellsPerRow * static_cast<float>(i), 0);
        cell->setTag(kFirstTag + i);
        _row->addChild(cell);
    }
    // Only clones of this row are shown, so updateListView has to make each one visible again.
    _row->setVisible(false);
    _root->addChild(_row);
    return true;
}

void BagBoxView::showBox() {
    BoxViewBase::showBox();
    updateListView();
}

void BagBoxView::updateListView() {
    if (!_list || !_row) return;
    std::vector<const PropBaseInfo*> props;
    if (Models::bag) {
        // Props with a count of zero or less get no cell.
        for (const ExhibitionInfo& prop : Models::bag->getProps())
            if (prop.getCount() > 0) props.push_back(&prop);
    }
    const int m = static_cast<int>(props.size());
    // Up to 12 props, none included, get 3 rows; beyond that the division rounds up. With 4 cells
    // per row, 13 props would give 12 / 4 + 1 = 4 rows.
    const int rows = m <= 12 ? 3 : (m - 1) / kCellsPerRow + 1;
    _list->removeAllItems();
    std::vector<engine::ui::Widget*> rowWidgets;
    for (int r = 0; r < rows; ++r) {
        engine::ui::Widget* row = ViewHelper::cloneWidget(_row);
        row->setVisible(true);
        row->setTag(kFirstTag + r);
        _list->appendItem(row);
        rowWidgets.push_back(row);
    }
    for (int k = 0; k < rows * kCellsPerRow; ++k) {
        engine::Node* cell =
            rowWidgets[static_cast<std::size_t>(k / kCellsPerRow)]->childByTag(kFirstTag + k % kCellsPerRow);
        if (!cell) continue;
        engine::Node* empty = seek(cell, "case_null");
        engine::Node* normal = seek(cell, "case_normal");
        // Cells past the last prop take the empty look, filling the last row or the 3-row minimum.
        if (k >= m) {
            show(empty, true);
            show(normal, false);
            if (auto* name = seek<engine::ui::Text>(empty, "lb_name")) name->setText("");
            continue;
        }
        const PropBaseInfo* prop = props[static_cast<std::size_t>(k)];
        show(empty, false);
        show(normal, true);
        if (auto* name = seek<engine::ui::Text>(normal, "lb_name")) name->setText(prop->getName());
        auto* number = seek<engine::ui::Text>(normal, "lb_number");
        if (number) number->setText(std::to_string(prop->getCount()));
        engine::Node* point = seek(normal, "point_thing");
        if (point) {
            if (engine::Sprite* image = ViewHelper::imageByPattern("stuff/stuff_%ld.png", prop->getId()))
                point->addChild(image);
            // Lifts the count above the icon's holder so that the picture does not cover it.
            if (number) number->setZ(point->z() + 1);
        }
        show(seek(normal, "ico_new"), false);
    }
}

void BagBoxView::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
