/*
 * Shows the random player snapshots as table rows and turns a tap on a row into a visit to that
 * player. Showing the box points it at the social model's list, builds the table the first time
 * and reloads it; a later change notice points and reloads again. The table then calls back for
 * the row count, the row sizes and the cells, whose rows are clones of one hidden template in the
 * layout. The list belongs to the model and is only borrowed here, so the pointer is fetched anew
 * before each reload.
 */
#include "social/views/PlayerListBox.h"

#include <stdexcept>
#include <string>

#include "engine/Director.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/NotificationManager.h"
#include "framework/ViewHelper.h"
#include "mining/UserSnapshotInfo.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "residents/views/ResidentView.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "social/views/SocialViewFind.h"

using socialviews::seek;
using socialviews::setText;

bool PlayerListBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("stroll.csb");
    engine::Node* root = seek(_widgetRoot, "root");
    if (!root) return false;
    initCloseBtn();
    // The template stays in the layout as a hidden pattern; createItem makes its clones visible
    // again.
    _template = seek<engine::ui::Widget>(root, "item");
    socialviews::show(_template, false);
    setName("TabView");
    return true;
}

void PlayerListBox::showBox() {
    BoxViewBase::showBox();
    _list = Models::social ? &Models::social->getRandomSnapshots() : nullptr;
    // The table is built once, sized to its container, and kept for later showings. A layout
    // without the container leaves it null, and the box then opens without rows.
    if (!_table) {
        engine::Node* container = seek(_widgetRoot, "container_list");
        if (container) {
            _table = BoxTableView::create(this, container->contentSize());
            if (_table) {
                _table->setDirection(engine::TableView::Direction::Vertical);
                _table->setDelegate(this);
                _table->setFillOrder(engine::TableView::FillOrder::TopDown);
                container->addChild(_table);
            }
        }
    }
    if (_table) _table->reload();
    auto* manager = NotificationManager::getInstance();
    // Dropping this box's earlier observers first leaves one registration when the box is shown
    // again; otherwise one change would reload the table several times.
    manager->removeObserverAll(this);
    manager->getImpl(SocialStatus_SnapshotsChanged)
        ->addObserver(
            SocialStatus_SnapshotsChanged, [this](const SocialStatus&, SocialInfo*, const NoPayload&) { onUpdate(); },
            this, Models::social, PRIORITY_NORMAL);
}

void PlayerListBox::onUpdate() {
    _list = Models::social ? &Models::social->getRandomSnapshots() : nullptr;
    if (_table) _table->reload();
}

int PlayerListBox::numberOfCellsInTableView(engine::TableView*) { return _list ? static_cast<int>(_list->size()) : 0; }

engine::Size PlayerListBox::tableCellSizeForIndex(engine::TableView*, int index) {
    if (!_template) return {};
    engine::Size size = _template->contentSize();
    // Rows after the first add a gap in proportion to the window width: at a width of 1000, 0.0092
    // adds 9.2 to the template's height, while row 0 keeps the plain height.
    if (index != 0) size.height += kRowGap * engine::Director::instance().windowSize().width;
    return size;
}

engine::TableCell* PlayerListBox::tableCellAtIndex(engine::TableView* table, int index) {
    engine::TableCell* cell = table ? table->reusableCell() : nullptr;
    if (cell) {
        // A reused cell already holds a row, found by its tag, so only its contents are rewritten
        // for the new index.
        if (engine::Node* row = cell->childByTag(kRowTag)) updateTableItem(row, index);
        return cell;
    }
    cell = engine::TableCell::create();
    cell->setAnchor({0, 1});
    if (engine::ui::Widget* row = createItem(index)) {
        cell->addChild(row);
        updateTableItem(row, index);
        row->setTag(kRowTag);
    }
    return cell;
}

engine::ui::Widget* PlayerListBox::createItem(int) {
    engine::ui::Widget* row = ViewHelper::cloneWidget(_template);
    if (!row) return nullptr;
    row->setAnchor({0, 0});
    row->setPosition(0, 0);
    row->setVisible(true);
    row->setTouchEnabled(false);
    return row;
}

void PlayerListBox::updateTableItem(engine::Node* row, int index) {
    // An index outside the current list throws before anything is read. The entry itself must not
    // be null, because it is dereferenced without a check.
    if (!_list || index < 0 || static_cast<std::size_t>(index) >= _list->size()) throw std::out_of_range("vector");
    const UserSnapshotInfo& snapshot = *(*_list)[static_cast<std::size_t>(index)];
    socialviews::putFigure(seek(row, "ico_employee"), snapshot.profile.get(), ResidentView::STATE_BOX, 1.0F);
    ViewHelper::setPlayerNameTxt(socialviews::seek<engine::ui::Text>(row, "lb_name"),
                                 snapshot.profile ? snapshot.profile->getName() : std::string());
    setText(row, "lb_num_floor", std::to_string(snapshot.score));
    setText(row, "lb_num_employee", std::to_string(snapshot.residentCount));
    setText(row, "lb_num_dream", std::to_string(snapshot.dreamJobCount));
}

void PlayerListBox::tableCellTouched(engine::TableView*, engine::TableCell* cell) {
    if (cell && Controllers::social) Controllers::social->clickEnterRandomUserBuilding(this, cell->index());
}

void PlayerListBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
