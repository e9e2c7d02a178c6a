#pragma once

#include "engine/Node.h"

// The small tip above a resident: a bubble with a number, or a bobbing material icon with
// "+count" that goes after four seconds. Its content is its children.
class ResidentTipsView : public engine::Node {
public:
    static ResidentTipsView* create() { return engine::create<ResidentTipsView>(); }
    const char* typeName() const override { return "ResidentTipsView"; }

    virtual void updateMaterialAnimation(float dt);
    virtual void setContent(int number);
    virtual void setContent(int materialId, int count);

    // The bobbing phase every material tip shares.
    static float materialPhase();
};
