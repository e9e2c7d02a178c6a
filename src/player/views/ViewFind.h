#pragma once

#include "engine/Node.h"

namespace playerviews {

// The first node of that name at or below root, of the asked kind; null when root is null.
template <class T = engine::Node>
T* seek(engine::Node* root, const char* name) {
    return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
}

inline void show(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

}  // namespace playerviews
