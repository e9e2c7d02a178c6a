#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../tower_views/FakeFigures.h"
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

// Stands in for the residents' figures while linked: records each figure made and the state it was
// put in.
struct FigureLog {
    void link() { installed.emplace(); }
    void unlink() { installed.reset(); }
    const std::vector<FakeFigures::Made>& drawn() const { return installed->fake->made; }

private:
    std::optional<InstalledFigures> installed;
};

}  // namespace boxtest
