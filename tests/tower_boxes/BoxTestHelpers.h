#pragma once

#include <string>

#include "engine/ui/Widgets.h"
#include "framework/ViewHelper.h"

// Reading back what a box shows.
namespace boxtest {

inline engine::Node* find(engine::Node* root, const char* name) { return ViewHelper::getChildByName(root, name); }

inline std::string textOf(engine::Node* root, const char* name) {
    auto* t = dynamic_cast<engine::ui::Text*>(find(root, name));
    return t ? t->text() : std::string("<none>");
}

inline bool shownIn(engine::Node* root, const char* name) {
    engine::Node* n = find(root, name);
    return n && n->isVisible();
}

}  // namespace boxtest
