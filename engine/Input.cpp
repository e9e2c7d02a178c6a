/*
 * Passes injected touches, keys and text on to the parts of the engine that handle them, keeping
 * no state of its own between calls. Touches go straight to the shared EventDispatcher under the
 * given id. A key goes to a list of layers gathered from the running scene before the first
 * handler runs, and text goes to the focused field.
 */
#include "engine/Input.h"

#include <algorithm>
#include <vector>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/ui/Widgets.h"

namespace engine {
namespace {

// Takes children with z of 0 or more from last to first, then the node itself, then the rest. This
// relies on children being sorted by z: for -1, 0 and 2 the order is 2, 0, the node, -1.
void layers(Node* n, std::vector<Retained<Layer>>& out) {
    const auto& kids = n->treeChildren();
    std::size_t i = kids.size();
    while (i > 0 && kids[i - 1]->z() >= 0) layers(kids[--i], out);
    if (auto* l = dynamic_cast<Layer*>(n); l && l->keysEnabled()) out.emplace_back(l);
    while (i > 0) layers(kids[--i], out);
}

void keys(Key key, bool down) {
    Scene* scene = Director::instance().runningScene();
    if (!scene) return;
    std::vector<Retained<Layer>> list;
    layers(scene, list);
    for (auto& l : list) {
        // An earlier handler may have switched this layer's keys off or stopped it, so both are
        // asked again; the list's reference keeps it alive until then.
        if (!l->keysEnabled() || !l->isRunning()) continue;
        if (down) l->onKeyDown(key);
        else l->onKeyUp(key);
    }
}

}  // namespace

bool Input::touchBegan(int id, float x, float y) {
    return EventDispatcher::instance().dispatch(TouchPhase::Began, id, {x, y});
}
void Input::touchMoved(int id, float x, float y) {
    EventDispatcher::instance().dispatch(TouchPhase::Moved, id, {x, y});
}
void Input::touchEnded(int id, float x, float y) {
    EventDispatcher::instance().dispatch(TouchPhase::Ended, id, {x, y});
}
void Input::touchCancelled(int id, float x, float y) {
    EventDispatcher::instance().dispatch(TouchPhase::Cancelled, id, {x, y});
}

bool Input::tap(float x, float y) {
    auto active = EventDispatcher::instance().activeTouches();
    // Takes the lowest id not in use, so that a touch already held down is not disturbed: with 0,
    // 1 and 3 active it is 2.
    int id = 0;
    while (std::find(active.begin(), active.end(), id) != active.end()) ++id;
    bool claimed = touchBegan(id, x, y);
    touchEnded(id, x, y);
    return claimed;
}

void Input::keyDown(Key key) { keys(key, true); }
void Input::keyUp(Key key) { keys(key, false); }
void Input::back() {
    keyDown(Key::Back);
    keyUp(Key::Back);
}

bool Input::typeText(const std::string& text) {
    ui::TextField* f = ui::TextField::focused();
    if (!f) return false;
    Retained<ui::TextField> hold(f);
    return f->insertText(text);
}

bool Input::deleteBackward() {
    ui::TextField* f = ui::TextField::focused();
    if (!f) return false;
    Retained<ui::TextField> hold(f);
    return f->deleteBackward();
}

}  // namespace engine
