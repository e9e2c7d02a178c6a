#pragma once

#include <string>

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"

// The novice gift pack: the picture for the avatar's sex, the price and one buy button.
class GiftBox : public BoxViewBase {
public:
    static GiftBox* create() { return engine::create<GiftBox>(); }
    const char* typeName() const override { return "GiftBox"; }

    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    void showBox() override;

    void onBtnClick(engine::ui::Widget* widget);
    // Also run when the store's prices arrive.
    void updateDressContainer();
};

// The recharge prompt: a text and two buttons whose call-backs the caller supplies and which
// close the box themselves.
class RechargeTipsBox : public BoxViewBase {
public:
    static RechargeTipsBox* create() { return engine::create<RechargeTipsBox>(); }
    const char* typeName() const override { return "RechargeTipsBox"; }

    bool init() override;
    using BoxViewBase::showBox;
    virtual void showBox(const std::string& text, const BoxCallback& ok, const BoxCallback& cancel);
    virtual void onOkClick(engine::ui::Widget* widget);
    virtual void onCancelClick(engine::ui::Widget* widget);

    engine::ui::Text* getConfirmText() const { return _confirmText; }

private:
    engine::ui::Text* _confirmText = nullptr;
    BoxCallback _ok;
    BoxCallback _cancel;
};
