#pragma once

#include <string>

#include "engine/Node.h"

class ProfileInfo;

namespace socialviews {

// The first node of that name at or below root, of the asked kind; null when root is null.
template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

inline void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

// Puts the text into a text widget of that name (plain or bitmap-font), when there is one.
void setText(engine::Node* root, const char* name, const std::string& text);

// Empties the holder and puts a figure of the profile into it, in that state and scale; the
// figure, or null when there is no holder or profile.
engine::Node* putFigure(engine::Node* holder, ProfileInfo* profile, int state, float scale);

}  // namespace socialviews
