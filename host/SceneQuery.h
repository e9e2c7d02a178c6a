#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {
class Node;
}

namespace host {

// What a finger finds on the running scene: named nodes front-most first, their rectangles on
// the screen, and which of them a touch at its centre would reach.

// Every node of that name in the running scene (none without one), front-most first: the order
// in which a touch is offered, the reverse of the drawing order.
std::vector<engine::Node*> namedFrontFirst(const std::string& name);
// Every node of that name in the running scene in tree order (depth-first, children in order).
std::vector<engine::Node*> namedInTreeOrder(const std::string& name);
// Every named node whose name holds the text ("" every named one), front-most first.
std::vector<engine::Node*> namesHolding(const std::string& text);

// It and every ancestor up to the running scene are visible.
bool shown(const engine::Node* node);
engine::Vec2 centreOf(const engine::Node* node);
// The screen in design points, from (0, 0).
engine::Rect screen();
// "x y w h" of the node's rectangle on the screen.
std::string rectText(const engine::Node* node);

// What holds a node for the player to see ("box 1000 confirm"), told by the game; "" when
// nothing is said.
void setOwnerNamer(std::function<std::string(const engine::Node*)> namer);
std::string ownerOf(const engine::Node* node);
// Whether a listener on the node hands a touch at the point on to what lies below instead of
// keeping it (the tutorial's overlay over its target), told by the game; false when nothing is said.
void setPassOnTeller(std::function<bool(const engine::Node*, engine::Vec2)> teller);
// Whether a finger can press the widget: false for one shown dim or, of a kind that is pressed
// (a button, a check box, a text field), taking no touches; nothing for a node that is no widget
// or one that is only looked at (a label, a picture).
std::optional<bool> enabledOf(const engine::Node* node);

// "\"name\"" (or the node's type when it has no name) and its owner.
std::string describe(const engine::Node* node);

// Where a touch at the point would go for the node: to it (or a node holding it or held by it),
// to something else in front that takes it first, or to nothing at all.
struct Reach {
    enum Kind { Reached, Covered, Untaken } kind = Untaken;
    engine::Node* by = nullptr;
};
Reach reachOf(const engine::Node* node, engine::Vec2 point);

// The node "tap NAME" and "hold NAME" touch: the first shown match on the screen (in tree order)
// that a touch at its centre reaches, so never one under a box that covers it, nor one disabled.
// Without one, error says why (hidden, off the screen, outside its list, covered, disabled) and
// blocked tells a match (blockedNode) that is shown on the screen but disabled or covered (by what
// lies in front, coveredBy); note says which match it is when several of that name are shown.
struct Pick {
    engine::Node* node = nullptr;
    engine::Vec2 point;
    std::string note;
    std::string error;
    enum Blocked { NotBlocked, Disabled, Covered } blocked = NotBlocked;
    engine::Node* blockedNode = nullptr;
    engine::Node* coveredBy = nullptr;
};
Pick pick(const std::string& name);

}  // namespace host
