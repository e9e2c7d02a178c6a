/*
 * Builds the tip above a resident in one of two forms, each replacing all earlier children. The
 * number form is static; the material form starts a per-frame bob and a one-shot timer that
 * removes its holder. The bob ends itself on the first update that finds no holder, whichever way
 * the holder went.
 */
#include "residents/views/ResidentTipsView.h"

#include <cmath>
#include <cstdio>

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "framework/ViewHelper.h"

namespace {

constexpr int kMaterialTag = 10;
constexpr const char* kBobKey = "updateMaterialAnimation";
constexpr const char* kExpireKey = "setContent";

// One phase for the whole file: each bobbing tip adds to it, and a tip whose holder is gone sets
// it back to 0.
float s_phase = 0.0F;

float windowWidth() { return engine::Director::instance().windowSize().width; }

}  // namespace

float ResidentTipsView::materialPhase() { return s_phase; }

void ResidentTipsView::setContent(int number) {
    removeAllChildren();
    engine::Sprite* bubble = engine::Sprite::create("other/resident_num_tips.png");
    float height = 0.0F;
    if (bubble) {
        bubble->setAnchor({0.5F, 0.0F});
        addChild(bubble, 1);
        height = bubble->contentSize().height;
    }
    if (engine::Label* label = engine::Label::bitmap("font/num_h.fnt", std::to_string(number))) {
        label->setScale(0.5F);
        // Places the number a little above the bubble's middle: a height of 90 gives 50.
        label->setPosition(0.0F, height / 1.8F);
        addChild(label, 2);
    }
}

void ResidentTipsView::setContent(int materialId, int count) {
    removeAllChildren();
    const float width = windowWidth();
    engine::Node* holder = engine::Node::create();
    addChild(holder, kMaterialTag, kMaterialTag);
    if (engine::Sprite* icon = ViewHelper::getMaterialIcon(materialId, false)) {
        icon->setScale(0.5F);
        // Offsets and font size follow the window width; at 1000 the icon sits 21 up and the text
        // is 40 in size.
        icon->setPosition(0.0F, 0.021F * width);
        holder->addChild(icon, 11);
    }
    char text[32] = {0};
    std::snprintf(text, sizeof text, "+%d", count);
    if (engine::Label* label = engine::Label::ttf(text, "font/W9.TTF", 0.04F * width)) {
        label->setAnchor({0.0F, 0.5F});
        label->setAlignment(engine::HAlign::Left);
        label->setPosition(0.04F * width, 0.021F * width);
        holder->addChild(label);
    }
    schedule([this](float dt) { updateMaterialAnimation(dt); }, 0.0F, kBobKey);
    // A tip shown again counts its four seconds afresh.
    unschedule(kExpireKey);
    // Removes only the holder; the next updateMaterialAnimation then unschedules the bob.
    scheduleOnce([this](float) { removeChildByTag(kMaterialTag); }, 4.0F, kExpireKey);
}

void ResidentTipsView::updateMaterialAnimation(float dt) {
    s_phase += dt * 10.0F;
    engine::Node* holder = childByTag(kMaterialTag);
    if (!holder) {
        s_phase = 0.0F;
        unschedule(kBobKey);
        return;
    }
    // At a window width of 1000 the holder swings between -14 and 14. With a single tip the phase
    // grows by 10 a second, so one swing takes about 0.63 seconds.
    holder->setPosition(holder->position().x, std::sin(s_phase) * windowWidth() * 0.014F);
}
