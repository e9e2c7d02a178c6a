#pragma once

#include "engine/Node.h"
#include "engine/RenderTexture.h"

class DecorateCfg;

// A still portrait of one decoration: a resident armature wearing only that decoration's parts,
// drawn once into a texture, so a list of decorations holds no live armature.
class ResidentBoneView : public engine::Node {
public:
    static ResidentBoneView* create(int armatureId, DecorateCfg* decoration) {
        return engine::create<ResidentBoneView>(armatureId, decoration);
    }
    ResidentBoneView(int armatureId, DecorateCfg* decoration) : _armatureId(armatureId), _decoration(decoration) {}
    const char* typeName() const override { return "ResidentBoneView"; }
    bool init() override;

    int getArmatureId() const { return _armatureId; }
    DecorateCfg* getDecoration() const { return _decoration; }
    // The drawn portrait, or null for an armature with an empty box.
    engine::RenderTexture* getTexture() const { return _texture; }

private:
    int _armatureId;
    DecorateCfg* _decoration;
    engine::RenderTexture* _texture = nullptr;
};
