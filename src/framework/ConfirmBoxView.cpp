/*
 * Drives one layout holding two panels, a lone sure button and a sure and cancel pair; the showBox
 * overload called decides which panel is visible. A click runs the stored callback with null and
 * drops its bool result, so keeping the box open or closing it is settled in the callback itself.
 */
#include "framework/ConfirmBoxView.h"

#include <string>
#include <utility>

#include "engine/Log.h"

bool ConfirmBoxView::init() {
    if (!BoxViewBase::init()) return false;
    _showStyle = 1;
    initWidgetRoot("confirm.csb");
    if (!_widgetRoot) {
        engine::logTag(engine::LogLevel::Error, "box", "confirm box: layout confirm.csb missing");
        return false;
    }
    _txtLabel = _widgetRoot->childByName<engine::ui::Text>("txt_confirm");
    _oneBtn = _widgetRoot->childByName("oneBtn");
    _twoBtn = _widgetRoot->childByName("twoBtn");
    auto* oneSure = _oneBtn ? engine::findByName<engine::ui::Widget>(_oneBtn, "btn_sure") : nullptr;
    auto* twoSure = _twoBtn ? engine::findByName<engine::ui::Widget>(_twoBtn, "btn_sure") : nullptr;
    auto* cancel = _twoBtn ? engine::findByName<engine::ui::Widget>(_twoBtn, "btn_cancel") : nullptr;
    // The sure buttons can only be found inside their panels, so this also proves _oneBtn and
    // _twoBtn non-null, and showBox uses them unchecked.
    if (!_txtLabel || !oneSure || !twoSure || !cancel) {
        engine::logTag(engine::LogLevel::Error, "box", "confirm box: confirm.csb lacks a widget it needs");
        return false;
    }
    // Made once: each box that opens would make the text again only to copy it.
    static const std::string kPlaceholder = "##################";
    _txtLabel->setText(kPlaceholder);
    // Both sure buttons share this handler, so onOkClick serves either panel.
    auto ok = [this](engine::ui::Widget* sender) { onOkClick(sender); };
    btnAddClickEventListener(oneSure, ok, "btn_normal", true);
    btnAddClickEventListener(twoSure, ok, "btn_normal", true);
    btnAddClickEventListener(
        cancel, [this](engine::ui::Widget* sender) { onCancelClick(sender); }, "btn_normal", true);
    return true;
}

void ConfirmBoxView::closeBox() { BoxViewBase::closeBox(); }

void ConfirmBoxView::showBox(const std::string& text, Callback ok, Callback cancel) {
    BoxViewBase::showBox();
    _okCallback = std::move(ok);
    _cancelCallback = std::move(cancel);
    _txtLabel->setText(text);
    _oneBtn->setVisible(false);
    _twoBtn->setVisible(true);
}

void ConfirmBoxView::showBox(const std::string& text, Callback ok) {
    BoxViewBase::showBox();
    _txtLabel->setText(text);
    _okCallback = std::move(ok);
    _oneBtn->setVisible(true);
    _twoBtn->setVisible(false);
}

void ConfirmBoxView::onOkClick(engine::ui::Widget*) {
    if (_okCallback) {
        // Runs a copy because the callback may close and destroy the box, and _okCallback with it,
        // while still executing. No member is touched after the call.
        Callback callback = _okCallback;
        callback(nullptr);
    }
}

void ConfirmBoxView::onCancelClick(engine::ui::Widget*) {
    if (_cancelCallback) {
        Callback callback = _cancelCallback;
        callback(nullptr);
    }
}
