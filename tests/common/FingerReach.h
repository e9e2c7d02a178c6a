#pragma once

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ui/Widgets.h"

// What a finger can press on one screen (a UI view, a box): every shown widget under the screen's
// root that takes touches lies whole on the screen, and a touch at its centre reaches it before any
// other such widget of the same screen.
namespace finger {

inline bool shown(const engine::Node* node) {
    const engine::Node* top = node;
    for (const engine::Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    return top == engine::Director::instance().runningScene();
}

inline bool related(const engine::Node* a, const engine::Node* b) {
    for (const engine::Node* n = a; n; n = n->parent())
        if (n == b) return true;
    for (const engine::Node* n = b; n; n = n->parent())
        if (n == a) return true;
    return false;
}

inline std::string nameOf(const engine::Node* n) {
    return n->name().empty() ? std::string("a ") + n->typeName() : "\"" + n->name() + "\"";
}

inline std::string rectText(const engine::Rect& r) {
    std::ostringstream out;
    out << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
    return out.str();
}

// The shown widgets under the root that take touches, front-most last (tree order).
inline std::vector<engine::ui::Widget*> tappables(engine::Node* root) {
    std::vector<engine::ui::Widget*> out;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (!n->isVisible()) return;
        auto* w = dynamic_cast<engine::ui::Widget*>(n);
        if (w && w->isTouchEnabled() && w->contentSize().width > 0 && w->contentSize().height > 0 && shown(w))
            out.push_back(w);
        for (engine::Node* c : n->treeChildren()) walk(c);
    };
    if (root) walk(root);
    return out;
}

// One line per tappable widget a finger cannot reach, saying why; empty when every one is reachable.
// Parts of a list scrolled out of its shown part are the list's business, not the layout's.
inline std::vector<std::string> faults(engine::Node* root) {
    std::vector<std::string> out;
    const engine::Size s = engine::Director::instance().windowSize();
    const std::vector<engine::ui::Widget*> all = tappables(root);
    constexpr float kSlack = 0.5f;
    for (engine::ui::Widget* w : all) {
        const engine::Rect r = w->worldBoundingBox();
        const engine::Vec2 c{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
        if (engine::EventDispatcher::instance().clippedBy(w, c)) continue;
        if (r.minX() < -kSlack || r.minY() < -kSlack || r.maxX() > s.width + kSlack || r.maxY() > s.height + kSlack) {
            out.push_back(nameOf(w) + " at " + rectText(r) + " is off the screen of " + std::to_string(s.width) + "x" +
                          std::to_string(s.height));
            continue;
        }
        for (const auto& reach : engine::EventDispatcher::instance().reachAt(c)) {
            if (!reach.widget) continue;
            if (related(reach.node, w)) break;
            if (std::find(all.begin(), all.end(), reach.node) != all.end()) {
                out.push_back(nameOf(w) + " at " + rectText(r) + " is covered by " + nameOf(reach.node));
                break;
            }
        }
    }
    return out;
}

}  // namespace finger
