/*
 * Draws a borrowed resident armature once into a texture and gives the armature back to the pool.
 * All work happens in init: the known bones are hidden, the decoration's skins are put on, the
 * figure is posed, measured and rendered, and only the texture stays as a child.
 */
#include "residents/views/ResidentBoneView.h"

#include <cfloat>
#include <cstdio>

#include "config/TowerCfg.h"
#include "engine/Armature.h"
#include "engine/Sprite.h"
#include "framework/ViewConfig.h"
#include "residents/views/ResidentViewPool.h"

bool ResidentBoneView::init() {
    if (!engine::Node::init()) return false;
    ResidentViewPool* pool = ResidentViewPool::getInstance();
    engine::Armature* armature = pool->getResidentArmature(_armatureId);
    if (!armature) return false;
    // The skins are about to change, so the pool's record of what this armature wears must go;
    // ResidentView skips dressing when that record matches.
    pool->forgetDress(armature);

    // Hides what an earlier user of the armature left on, so only the decoration's parts are
    // drawn.
    for (const auto& [type, names] : ViewConfig::RESIDENT_BONES()) {
        for (const std::string& name : names) {
            if (engine::Bone* bone = name.empty() ? nullptr : armature->bone(name)) bone->showDisplay(-1, true);
        }
    }
    if (_decoration) {
        char frame[128] = {0};
        for (const auto& [type, skin] : _decoration->dress) {
            auto group = ViewConfig::RESIDENT_BONES().find(static_cast<ViewConfig::enum_ResidentBoneType>(type));
            if (group == ViewConfig::RESIDENT_BONES().end()) continue;
            for (const std::string& name : group->second) {
                engine::Bone* bone = name.empty() ? nullptr : armature->bone(name);
                if (!bone) continue;
                // Bone "hat" with skin 12 asks for "hat_12.png"; if there is no such frame, the
                // bone stays hidden.
                std::snprintf(frame, sizeof frame, "%s_%d.png", name.c_str(), skin);
                if (engine::Skin* display = engine::Skin::fromFrame(frame)) {
                    bone->addDisplay(display, 0);
                    bone->showDisplay(0, true);
                }
            }
        }
    }

    // The pose comes before the measuring because the bounding box depends on it.
    armature->playIndex(0, -1, -1);
    armature->pauseAtFrame(10);
    armature->advance(0.1F);

    const engine::Rect box = armature->boundingBox();
    const float width = box.size.width;
    // Height above the armature's origin, not of the whole box: an origin y of -5 and a height of
    // 120 give 115, and whatever lies below 0 is not drawn.
    const float top = box.origin.y + box.size.height;
    if (width > FLT_EPSILON && top > FLT_EPSILON) {
        engine::RenderTexture* texture = engine::RenderTexture::create(static_cast<int>(width), static_cast<int>(top));
        engine::Sprite* holder = engine::Sprite::create();
        if (texture && holder) {
            holder->setAnchor({0.0F, 0.0F});
            holder->addChild(armature);
            armature->setPosition(width * 0.5F, 0.0F);
            texture->begin();
            texture->visit(holder);
            texture->end();
            // Detached without cleanup, as the armature goes on living in the pool.
            armature->removeFromParent(false);
            addChild(texture);
            _texture = texture;
        }
    }
    pool->disposeResidentArmature(armature);
    return true;
}
