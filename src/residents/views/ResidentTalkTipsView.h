#pragma once

#include "engine/Node.h"
#include "engine/ui/Widgets.h"

class ResidentTalkItem;

// A resident's speech bubble. It has no position of its own: the resident view puts it at its
// root container's origin.
class ResidentTalkTipsView : public engine::Node {
public:
    static ResidentTalkTipsView* create() { return engine::create<ResidentTalkTipsView>(); }
    const char* typeName() const override { return "ResidentTalkTipsView"; }
    bool init() override;

    void setTalkCfg(const ResidentTalkItem* item);
    engine::ui::Text* getWord() const { return _word; }

private:
    engine::ui::Text* _word = nullptr;
};
