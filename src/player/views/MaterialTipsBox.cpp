/*
 * Fills and runs two boxes. MaterialTipsBox lists the missing materials with a price and hands the
 * player's choice to the ok or cancel call-back given to showBox; it doesn't close itself.
 * NewbiesAccelerationBox switches between two panels of one layout and closes through the box
 * controller. In both, init must have succeeded before showBox, since it loads the layout and
 * finds the nodes.
 */
#include "player/views/MaterialTipsBox.h"

#include <cstdio>

#include "engine/ui/Widgets.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/ViewHelper.h"
#include "player/views/ViewFind.h"

using playerviews::seek;

bool MaterialTipsBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("resourcesNotEnough.csb");
    if (!_widgetRoot) return false;
    _price = seek<engine::ui::Text>(seek(_widgetRoot, "icoOfDiamond"), "lb_num_diamond");
    engine::Node* buttons = seek(_widgetRoot, "twoBtn");
    btnAddClickEventListener(
        seek<engine::ui::Widget>(buttons, "btn_cancel"), [this](engine::ui::Widget* s) { onCancelClick(s); },
        "btn_normal", true);
    btnAddClickEventListener(
        seek<engine::ui::Widget>(buttons, "btn_sure"), [this](engine::ui::Widget* s) { onOkClick(s); }, "btn_normal",
        true);
    _item = seek<engine::ui::Widget>(_widgetRoot, "item");
    // The layout's own item serves only as the template for getItem, which makes each clone
    // visible again.
    playerviews::show(_item, false);
    _region = seek(_widgetRoot, "region");
    return true;
}

void MaterialTipsBox::showBox(const std::map<int, long>& missing, unsigned long price, const Callback& ok,
                              const Callback& cancel) {
    _ok = ok;
    _cancel = cancel;
    if (_price) _price->setText(std::to_string(price));
    if (_region) {
        // Drops the rows of an earlier showing, which would otherwise stay beneath the new ones.
        _region->removeAllChildren();
        const float w = _region->contentSize().width;
        const float h = _region->contentSize().height;
        const float n = static_cast<float>(missing.size());
        int k = 0;
        for (auto& [id, count] : missing) {
            ++k;
            engine::ui::Widget* row = getItem(id, static_cast<unsigned long>(count));
            if (!row) continue;
            _region->addChild(row);
            // Spaces the rows evenly with a margin at both ends: with two materials and a width of
            // 600 they sit at 200 and 400. k also counts a row that could not be made, so its
            // place stays blank and the others don't shift.
            row->setPosition(static_cast<float>(k) * w / (n + 1), h * 0.5F);
        }
    }
    BoxViewBase::showBox();
}

engine::ui::Widget* MaterialTipsBox::getItem(int id, unsigned long count) {
    engine::ui::Widget* row = ViewHelper::cloneWidget(_item);
    if (!row) return nullptr;
    row->setVisible(true);
    if (engine::Node* point = seek(row, "point_item")) {
        if (engine::Sprite* icon = ViewHelper::getMaterialIcon(id, false)) point->addChild(icon);
    }
    if (auto* label = seek<engine::ui::Text>(row, "lb_num_item")) {
        // Large enough for a 64-bit count: the x, up to 20 digits and the terminator take 22
        // bytes.
        char text[32];
        std::snprintf(text, sizeof text, "x%lu", count);
        label->setText(text);
    }
    return row;
}

void MaterialTipsBox::onOkClick(engine::ui::Widget*) {
    // The call-back closes (and may destroy) this box: run a copy.
    Callback ok = _ok;
    if (ok) ok(nullptr);
}

void MaterialTipsBox::onCancelClick(engine::ui::Widget*) {
    // Copied for the same reason as in onOkClick: the member may be gone before the call returns.
    Callback cancel = _cancel;
    if (cancel) cancel(nullptr);
}

bool NewbiesAccelerationBox::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("fly.csb");
    if (!_widgetRoot) return false;
    initCloseBtn();
    return true;
}

void NewbiesAccelerationBox::showBox(bool buffOver) {
    BoxViewBase::showBox();
    engine::Node* root = seek(_widgetRoot, "root");
    // The same flag drives both panels in opposite ways, so a reused box never shows the two
    // together.
    playerviews::show(seek(root, "gift"), !buffOver);
    playerviews::show(seek(root, "buffOver"), buffOver);
}

void NewbiesAccelerationBox::onCloseClick(engine::ui::Widget*) {
    if (Controllers::box) Controllers::box->closeBox(this);
}
