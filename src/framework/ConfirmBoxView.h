#pragma once

#include <functional>
#include <string>

#include "framework/BoxViewBase.h"

// The shared two-button confirm box and one-button notice box (box type 1000). The box only
// forwards its buttons; whoever opens it decides when it closes.
class ConfirmBoxView : public BoxViewBase {
public:
    using Callback = std::function<bool(void*)>;

    static ConfirmBoxView* create() { return engine::create<ConfirmBoxView>(); }
    const char* typeName() const override { return "ConfirmBoxView"; }

    bool init() override;
    void closeBox() override;

    using BoxViewBase::showBox;
    // The call-backs are kept as given: the box is their one holder.
    virtual void showBox(const std::string& text, Callback ok, Callback cancel);
    virtual void showBox(const std::string& text, Callback ok);
    virtual void onOkClick(engine::ui::Widget* sender);
    virtual void onCancelClick(engine::ui::Widget* sender);

    engine::ui::Text* getTextLabel() const { return _txtLabel; }
    engine::Node* getOneBtnPanel() const { return _oneBtn; }
    engine::Node* getTwoBtnPanel() const { return _twoBtn; }

private:
    engine::ui::Text* _txtLabel = nullptr;
    Callback _okCallback;
    Callback _cancelCallback;
    engine::Node* _twoBtn = nullptr;
    engine::Node* _oneBtn = nullptr;
};
