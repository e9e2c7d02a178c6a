#pragma once

#include <functional>

namespace engine {
class Node;
}
class ResidentInfo;

// What the tower's boxes draw with the residents' views (a higher folder), once it links them.
struct TowerBoxLinks {
    // A resident's figure in the given behaviour state, ready to add; null when not drawn.
    std::function<engine::Node*(ResidentInfo* resident, int state)> residentView;

    static TowerBoxLinks& get() {
        static TowerBoxLinks links;
        return links;
    }
    static engine::Node* makeResidentView(ResidentInfo* resident, int state) {
        return get().residentView ? get().residentView(resident, state) : nullptr;
    }
};
