/*
 * Lists the pending candidates as rows cloned from a hidden template, and lets the player tick
 * which to hire. A row's tick mark is itself the selection: a tap flips its visibility, and the
 * confirm button collects the tags of the rows still showing it. The decision goes to the resident
 * controller, and this box changes nothing in the register. init must succeed before showBox,
 * which uses the list and the template unchecked.
 */
#include "residents/boxes/EmployResultBox.h"

#include <cstdio>

#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "residents/HumanResourceInfo.h"
#include "residents/ResidentController.h"
#include "residents/boxes/ResidentBoxHelpers.h"
#include "residents/views/ResidentView.h"

bool EmployResultBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("resultOfRecurit.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    _root = residentbox::find<engine::Node>(_widgetRoot, "root");
    // A missing button is skipped and does not fail init, unlike the list and the row template
    // below.
    for (const char* name : {"btn_sure", "btn_cancel"}) {
        if (auto* button = residentbox::find(_root, name))
            btnAddClickEventListener(
                button, [this](engine::ui::Widget* sender) { onBtnClick(sender); }, "btn_normal", true);
    }
    _list = residentbox::find<engine::ui::ListView>(_root, "cotainer_list");
    _item = residentbox::find(_root, "item");
    // The template stays hidden in the layout; each clone is made visible when its row is built.
    if (_item) _item->setVisible(false);
    return _list && _item;
}

void EmployResultBox::showBox() {
    BoxViewBase::showBox();
    // Rows from an earlier showing are dropped first, otherwise the candidates would be listed
    // twice.
    _list->removeAllItems();
    if (HumanResourceInfo* model = residentbox::hr()) {
        int position = 0;
        for (const auto& owned : model->employingResidents) {
            ResidentInfo* candidate = owned.get();
            engine::ui::Widget* row = ViewHelper::cloneWidget(_item);
            if (!row) continue;
            row->setVisible(true);
            row->setTouchEnabled(true);
            // The tag is what getTickedPositions reads back, and what the controller passes on to
            // employSelectedResidents. Three rows get 0, 1 and 2.
            row->setTag(position++);
            ViewHelper::btnAddClickEventListener(
                row, [this](engine::ui::Widget* sender) { onItemClick(sender); }, "btn_normal", false);
            for (const char* name : {"tick_select", "bg_select"})
                if (auto* mark = residentbox::find<engine::Node>(row, name)) mark->setVisible(true);
            fillRow(row, candidate);
            _list->appendItem(row);
        }
    }
    updateBeds();
}

void EmployResultBox::fillRow(engine::ui::Widget* row, ResidentInfo* candidate) {
    const ResidentCfg* cfg = candidate->getCfg();
    // Without a configuration the row keeps the template's content, but it is still listed and can
    // be ticked.
    if (!cfg) return;
    residentbox::setStars(residentbox::find<engine::ui::LoadingBar>(row, "ico_star_in"), cfg->buyer);
    residentbox::setStars(residentbox::find<engine::ui::LoadingBar>(row, "ico_star_out"), cfg->seller);
    residentbox::addResidentView(residentbox::find<engine::Node>(row, "ico_employee"), candidate,
                                 ResidentView::STATE_BOX, 0.7F);
    if (auto* name = residentbox::find<engine::ui::Text>(row, "lb_name_employee"))
        ViewHelper::setResidentNameTxt(name, *cfg);
    residentbox::setIndustryIcon(residentbox::find<engine::Node>(row, "ico_store"), cfg->dream_industry);
    const std::string& shop = residentbox::floorName(cfg->dream_job);
    if (auto* label = residentbox::find<engine::ui::Text>(row, "lb_name")) label->setText(shop);
}

void EmployResultBox::updateBeds() {
    HumanResourceInfo* model = residentbox::hr();
    // Counts hired residents only, so the figures do not move as candidates are ticked. Without a
    // register everything shows as 0.
    const long registered = model ? static_cast<long>(model->residents.size()) : 0;
    const long capacity = model ? static_cast<long>(model->getResidentCapacity()) : 0;
    char text[64] = {0};
    std::snprintf(text, sizeof text, "%ld/%ld", registered, capacity);
    if (auto* label = residentbox::find<engine::ui::Text>(_root, "lb_num_bed")) label->setText(text);
    // With 3 residents and 12 beds the label reads 3/12, the bar stands at 25 percent and the free
    // count is 9. A capacity of 0 gives an empty bar instead of a division by zero.
    if (auto* bar = residentbox::find<engine::ui::LoadingBar>(_root, "bar_bed"))
        bar->setPercent(capacity > 0 ? static_cast<float>(registered * 100) / static_cast<float>(capacity) : 0.0F);
    if (auto* free = residentbox::find<engine::ui::Text>(_root, "lb_num_bed2"))
        free->setText(std::to_string(capacity - registered));
}

void EmployResultBox::onItemClick(engine::ui::Widget* sender) {
    auto* tick = residentbox::find<engine::Node>(sender, "tick_select");
    if (!tick) return;
    // The new state is the opposite of what is shown now, and the background follows the tick so
    // that both agree.
    const bool ticked = !tick->isVisible();
    tick->setVisible(ticked);
    if (auto* bg = residentbox::find<engine::Node>(sender, "bg_select")) bg->setVisible(ticked);
}

std::vector<int> EmployResultBox::getTickedPositions() const {
    std::vector<int> positions;
    for (engine::ui::Widget* row : _list->items()) {
        auto* tick = residentbox::find<engine::Node>(row, "tick_select");
        // A row without a tick mark counts as not ticked. The result may be empty, which the
        // controller answers with a question of its own.
        if (tick && tick->isVisible()) positions.push_back(row->tag());
    }
    return positions;
}

void EmployResultBox::onBtnClick(engine::ui::Widget* sender) {
    if (!sender || !Controllers::resident) return;
    // Buttons are told apart by the names init looked up. Confirming sends the ticks as they stand
    // at this moment.
    if (sender->name() == "btn_sure") Controllers::resident->clickEmployResidents(this, getTickedPositions());
    else if (sender->name() == "btn_cancel") Controllers::resident->clickCancelEmploy(this);
}

// Closing decides nothing: cancelEmploy is not called here, unlike the cancel button once its
// question is confirmed.
void EmployResultBox::onCloseClick(engine::ui::Widget*) { residentbox::closeBox(this); }
