/*
 * Formats reward counts, clones layout widgets and plays the reward light for the progress boxes,
 * keeping no state between calls.
 */
#include "progress/views/BoxWidgets.h"

#include <cinttypes>
#include <cstdio>

#include "engine/Director.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/ViewHelper.h"

namespace progressviews {

std::string countText(std::int64_t count) {
    char text[32] = {0};
    // PRId64 supplies the right format for a 64-bit integer on every platform; 32 bytes hold the
    // longest value with its prefix.
    std::snprintf(text, sizeof text, "x%" PRId64, count);
    return text;
}

engine::ui::Widget* cloneAtOrigin(engine::Node* root, const char* name) {
    engine::ui::Widget* clone = ViewHelper::cloneWidget(seek<engine::ui::Widget>(root, name));
    if (!clone) return nullptr;
    clone->setVisible(true);
    clone->setPosition(0, 0);
    return clone;
}

void playRewardLight(engine::Node* container, const std::function<void()>& done) {
    constexpr int kLightLayer = 300;
    LightEffectView* light = container ? LightEffectView::create("lqcg") : nullptr;
    if (!light) {
        // A missing container or effect still runs done, so whatever the caller chained to the
        // light goes ahead.
        if (done) done();
        return;
    }
    const engine::Size window = engine::Director::instance().windowSize();
    container->addChild(light, kLightLayer, kLightLayer);
    light->setPosition(container->toLocal({window.width / 2, window.height / 2}));
    light->setCompleteFun(done);
    light->show(false);
}

}  // namespace progressviews
