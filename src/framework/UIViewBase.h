#pragma once

#include "engine/Node.h"
#include "framework/ViewHelper.h"

// Base of the UI views shown over the scenes: loads the view's layout, wires buttons with the
// click sound and leaves no call-back of the view in any observer list when it dies.
class UIViewBase : public engine::Node {
public:
    ~UIViewBase() override;
    const char* typeName() const override { return "UIViewBase"; }

    bool init() override;
    void initRoot(const char* file);
    void btnAddClickEventListener(engine::ui::Widget* button, const ViewHelper::ClickCallback& callback,
                                  const char* sound);

    engine::Node* getRoot() const { return _root; }

protected:
    engine::Node* _root = nullptr;
};
