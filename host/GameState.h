#pragma once

#include <string>
#include <vector>

namespace engine {
class Node;
}

// The parts of `state` that tell what the screen shows beyond the boxes: the elevator, the
// mine, the bag, and the overlays that take every tap the way a box does.
namespace host {

// "elevator: ..." for the own tower's car and task; "" where no car is shown.
std::string elevatorLine();
// "mine: ..." and one line a miner, in the mining scene; "" elsewhere.
std::string mineLines();
// "bag: ..." with the items and their counts; "" without a bag.
std::string bagLine();
// What lies over the screen and takes its taps without being one of the game's boxes: the open
// main menu (under the boxes) and the waiting overlay (over them).
struct Overlay {
    std::string name;
    bool overBoxes = false;
};
std::vector<Overlay> tapTakingOverlays();
// The overlay a node lies in ("the main menu"), "" for none.
std::string overlayHolding(const engine::Node* node);

}  // namespace host
