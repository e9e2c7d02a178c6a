#pragma once

#include <functional>
#include <map>

#include "framework/BoxViewBase.h"

namespace engine::ui {
class Text;
class Widget;
}  // namespace engine::ui

// The missing-materials box of the payment path: what is missing, its price in diamonds, and
// OK (pay) or Cancel. The payment path's call-backs close it; it has no close button.
class MaterialTipsBox : public BoxViewBase {
public:
    using Callback = std::function<void(void*)>;

    static MaterialTipsBox* create() { return engine::create<MaterialTipsBox>(); }
    const char* typeName() const override { return "MaterialTipsBox"; }
    bool init() override;

    virtual void showBox(const std::map<int, long>& missing, unsigned long price, const Callback& ok,
                         const Callback& cancel);
    using BoxViewBase::showBox;
    engine::ui::Widget* getItem(int id, unsigned long count);
    virtual void onOkClick(engine::ui::Widget* sender);
    virtual void onCancelClick(engine::ui::Widget* sender);

    engine::Node* getRegion() const { return _region; }

private:
    Callback _ok;
    Callback _cancel;
    engine::ui::Text* _price = nullptr;
    engine::ui::Widget* _item = nullptr;
    engine::Node* _region = nullptr;
};

// The newbie speed-up items' information box: the offer, or the notice that the speed-up is over.
class NewbiesAccelerationBox : public BoxViewBase {
public:
    static NewbiesAccelerationBox* create() { return engine::create<NewbiesAccelerationBox>(); }
    const char* typeName() const override { return "NewbiesAccelerationBox"; }
    bool init() override;
    void onCloseClick(engine::ui::Widget* sender) override;
    virtual void showBox(bool buffOver);
    using BoxViewBase::showBox;
};
