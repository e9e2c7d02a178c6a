// The tutorial for the host: what the overlay shows and a tap on what it points at,
// the way a player follows it.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "config/AchievementCfg.h"
#include "engine/Director.h"
#include "engine/Input.h"
#include "framework/Controllers.h"
#include "host/Commands.h"
#include "player/Models.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/views/GuideViewBase.h"

namespace {

// The overlay's step, when it is on screen and takes taps.
GuideViewBase* shownOverlay() {
    GuideViewBase* overlay = GuideViewBase::getInstance();
    if (!overlay || !overlay->isActive() || !overlay->getStep() || !overlay->getRootNode()) return nullptr;
    return overlay->getRootNode()->isVisible() ? overlay : nullptr;
}

host::CommandRegistrar guide(
    "guide", "guide: the tutorial step the overlay shows, where it points and when it moves on by itself",
    [](const host::CommandLine&, host::Context& ctx) {
    GuideStepInfo* running = Models::guide ? Models::guide->getExecuting() : nullptr;
    GuideViewBase* overlay = shownOverlay();
    ctx.out << "guide: ";
    if (running) ctx.out << "sequence " << running->getSequenceId() << " step " << running->cfg->index;
    else ctx.out << "nothing running";
    if (overlay) {
        const engine::Rect r = overlay->getTargetRect();
        ctx.out << ", shown" << (overlay->isReady() ? "" : " (settling)")
                << (overlay->isCovered() ? " (covered by a box)" : "");
        if (r.size.width > 1 && r.size.height > 1) {
            const engine::Vec2 at = overlay->getTargetCentreOnScreen();
            ctx.out << ", target " << at.x << " " << at.y;
        } else {
            ctx.out << ", no target";
        }
        // A step with a delay moves on by itself: a player waits instead of tapping. What is left
        // of it, not the whole delay: its timer runs from when the step was shown.
        const double left = Controllers::guide ? Controllers::guide->secondsToMoveOn() : -1;
        // Whole seconds rounded up, so a step about to move on never reads as one without a delay.
        if (overlay->getStep()->delay >= 1 && left >= 0) {
            const long whole = std::max(1L, static_cast<long>(std::ceil(left - 1e-6)));
            ctx.out << ", moves on in " << whole << " s (of " << overlay->getStep()->delay << ")";
        }
        if (!overlay->getStep()->text.empty()) ctx.out << ", \"" << overlay->getStep()->text << "\"";
    } else {
        ctx.out << ", no overlay";
    }
    ctx.out << "\n";
    return true;
    });

host::CommandRegistrar tapGuide("tapguide",
                                "tapguide: a tap where the tutorial points (anywhere when it points nowhere)",
                                [](const host::CommandLine&, host::Context& ctx) {
    GuideViewBase* overlay = shownOverlay();
    if (!overlay || !overlay->isReady()) {
        ctx.err << "tapguide: no tutorial step is ready for a tap\n";
        return false;
    }
    if (overlay->isCovered()) {
        ctx.err << "tapguide: a box opened over the tutorial's step covers it\n";
        return false;
    }
    const engine::Rect r = overlay->getTargetRect();
    const engine::Size screen = engine::Director::instance().windowSize();
    const bool target = r.size.width > 1 && r.size.height > 1;
    engine::Vec2 at{screen.width / 2, screen.height / 2};
    if (target) {
        // The middle of the part of the target on screen, as a finger would find it.
        const engine::Vec2 low = overlay->getRootNode()->toWorld({r.minX(), r.minY()});
        const engine::Vec2 high = overlay->getRootNode()->toWorld({r.maxX(), r.maxY()});
        const float left = std::max(0.0f, std::min(low.x, high.x));
        const float right = std::min(screen.width, std::max(low.x, high.x));
        const float bottom = std::max(0.0f, std::min(low.y, high.y));
        const float top = std::min(screen.height, std::max(low.y, high.y));
        if (left >= right || bottom >= top) {
            ctx.err << "tapguide: the tutorial points off the screen\n";
            return false;
        }
        at = {(left + right) / 2, (bottom + top) / 2};
    }
    const float x = at.x;
    const float y = at.y;
    const bool claimed = engine::Input::tap(x, y);
    ctx.out << "tapguide " << x << " " << y << (claimed ? "" : " (nothing took it)") << "\n";
    return true;
});

}  // namespace
