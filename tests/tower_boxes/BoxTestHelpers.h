#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Widgets.h"
#include "framework/ViewHelper.h"
#include "tower/views/TowerViewLinks.h"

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

// Stands in for the residents' figures: records each figure made and the state it was put in.
struct FigureLog {
    std::vector<std::pair<ResidentInfo*, int>> drawn;
    void link() {
        TowerViewLinks::get().createResidentView = [this](ResidentInfo* r) -> engine::Node* {
            drawn.emplace_back(r, -1);
            return engine::Node::create();
        };
        TowerViewLinks::get().setResidentState = [this](engine::Node*, int state) {
            if (!drawn.empty()) drawn.back().second = state;
        };
    }
    static void unlink() {
        TowerViewLinks::get().createResidentView = nullptr;
        TowerViewLinks::get().setResidentState = nullptr;
    }
};

}  // namespace boxtest
