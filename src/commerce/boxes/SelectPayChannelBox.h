#pragma once

#include <functional>

#include "engine/Node.h"
#include "engine/ui/Widgets.h"

enum SelectPayType : int {
    SelectPayType_Normal = 0,
    SelectPayType_Weixin = 1,
    SelectPayType_Closed = 404,
};

// The choice between the store's payment and a WeChat payment, drawn in code over the running
// scene; one at a time. It reports the choice and leaves closing to the caller.
class SelectPayChannelBox : public engine::Node {
public:
    using ChoiceCallback = std::function<void(SelectPayType)>;

    static SelectPayChannelBox* getInstance();
    static void closeBox();
    static bool hasInstance() { return s_instance != nullptr; }

    const char* typeName() const override { return "SelectPayChannelBox"; }
    ~SelectPayChannelBox() override;
    bool init() override;

    void showBox(const ChoiceCallback& callback);
    void initView();
    void onBtnClick(engine::ui::Widget* button);

    engine::Node* getPanel() const { return _panel; }

private:
    static SelectPayChannelBox* s_instance;
    engine::Node* _panel = nullptr;
    ChoiceCallback _callback;
};
