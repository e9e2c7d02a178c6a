#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/ui/Widget.h"
#include "engine/ui/Widgets.h"

// Lookups and small setters shared by the progress boxes: a missing widget is skipped, so a
// layout without an optional part still shows the rest.
namespace progressviews {

template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

inline void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

inline void setText(engine::Node* root, const char* name, const std::string& text) {
    if (auto* label = seek<engine::ui::Text>(root, name)) label->setText(text);
}

// "x5": the count text of a reward.
std::string countText(std::int64_t count);

// The clone of a widget under root, visible, at the origin; null when root has no such widget.
engine::ui::Widget* cloneAtOrigin(engine::Node* root, const char* name);

// Bright and touchable together: a dim button never reacts.
inline void enable(engine::ui::Widget* button, bool on) {
    if (!button) return;
    button->setBright(on);
    button->setTouchEnabled(on);
}

// The reward light over the middle of the screen, once; done runs when it ends (at once when
// the effect cannot be made).
void playRewardLight(engine::Node* container, const std::function<void()>& done);

}  // namespace progressviews
