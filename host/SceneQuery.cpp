/*
 * Finds nodes of the running scene by name and works out, without sending a touch, which of them a
 * finger would reach. pick() brings the parts together: it takes the matches in tree order, drops
 * those hidden, off the screen, clipped, disabled or covered, and returns the first one reached or
 * the reason there is none. Two callbacks set by the game refine this: one names what holds a
 * node, the other tells which listeners pass a touch on. The node pointers belong to the scene
 * tree, so they must not be kept past a change to it.
 */
#include "host/SceneQuery.h"

#include <cmath>
#include <sstream>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/ui/Widgets.h"

namespace host {
namespace {

// Front-most first as the dispatcher offers: children of z >= 0 last to first, the node, then
// the negative children last to first.
void frontFirst(engine::Node* n, const std::function<bool(const engine::Node*)>& want,
                std::vector<engine::Node*>& out) {
    const auto& kids = n->treeChildren();
    // The index is shared by both loops, which relies on the children standing in ascending z.
    // With z of -1, 0 and 2 the first loop visits 2 and 0 and stops, the node itself follows, and
    // the second loop visits -1.
    std::size_t i = kids.size();
    while (i > 0 && kids[i - 1]->z() >= 0) frontFirst(kids[--i], want, out);
    if (want(n)) out.push_back(n);
    while (i > 0) frontFirst(kids[--i], want, out);
}

std::vector<engine::Node*> collect(const std::function<bool(const engine::Node*)>& want) {
    std::vector<engine::Node*> out;
    if (engine::Scene* scene = engine::Director::instance().runningScene()) frontFirst(scene, want, out);
    return out;
}

// True for the same node or when one lies inside the other, at any depth; siblings are not
// related. This lets a touch taken by a button count for the label inside it, and the other way
// round.
bool related(const engine::Node* a, const engine::Node* b) {
    for (const engine::Node* n = a; n; n = n->parent())
        if (n == b) return true;
    for (const engine::Node* n = b; n; n = n->parent())
        if (n == a) return true;
    return false;
}

// Holds an empty function until the game sets one, so callers test it before the call.
std::function<std::string(const engine::Node*)>& namer() {
    static std::function<std::string(const engine::Node*)> n;
    return n;
}

std::function<bool(const engine::Node*, engine::Vec2)>& passOnTeller() {
    static std::function<bool(const engine::Node*, engine::Vec2)> t;
    return t;
}

// Whole numbers print without a fraction, like the dump's.
std::string num(float v) {
    std::ostringstream out;
    // The bound keeps the cast within long long. 12.0 prints as "12" and 12.5 as "12.5"; huge
    // values and NaN go through the stream.
    if (v == std::floor(v) && std::fabs(v) < 1e9f) out << static_cast<long long>(v);
    else out << v;
    return out.str();
}

std::string pointText(engine::Vec2 p) { return num(p.x) + " " + num(p.y); }

}  // namespace

std::vector<engine::Node*> namedFrontFirst(const std::string& name) {
    return collect([&](const engine::Node* n) { return n->name() == name; });
}

std::vector<engine::Node*> namedInTreeOrder(const std::string& name) {
    std::vector<engine::Node*> out;
    // Parents come before their children and z is ignored. Hidden nodes are included, so callers
    // have to filter with shown().
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (n->name() == name) out.push_back(n);
        for (engine::Node* c : n->treeChildren()) walk(c);
    };
    if (engine::Scene* scene = engine::Director::instance().runningScene()) walk(scene);
    return out;
}

std::vector<engine::Node*> namesHolding(const std::string& text) {
    // An empty text is found in every string, so nameless nodes have to be ruled out separately.
    return collect(
        [&](const engine::Node* n) { return !n->name().empty() && n->name().find(text) != std::string::npos; });
}

bool shown(const engine::Node* node) {
    const engine::Node* top = node;
    for (const engine::Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    // A node in a detached tree or another scene can be visible all the way up; only the topmost
    // ancestor tells that it is not on show.
    return top == engine::Director::instance().runningScene();
}

engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size s = node->contentSize();
    return node->toWorld({s.width / 2, s.height / 2});
}

engine::Rect screen() { return {{0, 0}, engine::Director::instance().windowSize()}; }

std::string rectText(const engine::Node* node) {
    const engine::Rect r = node->worldBoundingBox();
    return num(r.origin.x) + " " + num(r.origin.y) + " " + num(r.size.width) + " " + num(r.size.height);
}

void setOwnerNamer(std::function<std::string(const engine::Node*)> n) { namer() = std::move(n); }

void setPassOnTeller(std::function<bool(const engine::Node*, engine::Vec2)> t) { passOnTeller() = std::move(t); }

std::string ownerOf(const engine::Node* node) { return namer() ? namer()(node) : std::string(); }

std::string describe(const engine::Node* node) {
    std::string text = node->name().empty() ? std::string("a ") + node->typeName() : "\"" + node->name() + "\"";
    const std::string owner = ownerOf(node);
    return owner.empty() ? text : text + " in " + owner;
}

std::optional<bool> enabledOf(const engine::Node* node) {
    auto* widget = dynamic_cast<const engine::ui::Widget*>(node);
    if (!widget) return std::nullopt;
    const bool pressed = dynamic_cast<const engine::ui::Button*>(node) ||
                         dynamic_cast<const engine::ui::CheckBox*>(node) ||
                         dynamic_cast<const engine::ui::TextField*>(node);
    // Only a bright one is passed over here: a label or picture shown dim goes on to the last line
    // and counts as disabled.
    if (!pressed && widget->isBright() && !widget->isTouchEnabled()) return std::nullopt;
    return widget->isTouchEnabled() && widget->isBright();
}

Reach reachOf(const engine::Node* node, engine::Vec2 point) {
    // Entries are taken in the order given, and the first that settles the question ends the
    // search.
    for (const auto& r : engine::EventDispatcher::instance().reachAt(point)) {
        const bool ours = related(r.node, node);
        // A widget that is hit takes the touch and keeps it.
        if (r.widget) return {ours ? Reach::Reached : Reach::Covered, r.node};
        // A listener decides in its handler, which cannot be asked without touching; one that is
        // shown and covers the point is taken to claim (a box's backdrop does).
        if (!shown(r.node) || !r.node->worldBoundingBox().contains(point)) continue;
        // A listener that lets this point through is skipped, so the search goes on to what lies
        // below it.
        if (passOnTeller() && passOnTeller()(r.node, point)) continue;
        // Tested before swallowing, because the node's own listener gets the touch whether or not
        // it swallows. A foreign listener that does not swallow falls through to the next entry.
        if (ours) return {Reach::Reached, r.node};
        if (r.swallows) return {Reach::Covered, r.node};
    }
    return {};
}

Pick pick(const std::string& name) {
    Pick out;
    // Matches side by side (the rows of a list) are all on top: the first in the tree wins, as
    // the game's own lookups would find it.
    const std::vector<engine::Node*> all = namedInTreeOrder(name);
    if (all.empty()) {
        out.error = "no node \"" + name + "\" on the screen (\"find\" lists the names there)";
        return out;
    }
    // Each of these keeps the first match turned away for its reason. They matter only when no
    // match is reached.
    engine::Node* untaken = nullptr;
    engine::Node* covered = nullptr;
    engine::Node* coveredBy = nullptr;
    engine::Node* off = nullptr;
    const engine::Node* clipped = nullptr;
    const engine::Node* clipper = nullptr;
    engine::Node* disabled = nullptr;
    // Counted in a pass of its own, because the main loop breaks at the first match reached and
    // would miss the later ones.
    int visible = 0;
    for (engine::Node* n : all) {
        if (shown(n)) ++visible;
    }
    for (engine::Node* n : all) {
        if (!shown(n)) continue;
        const engine::Vec2 c = centreOf(n);
        // Only the centre counts, since that is where the tap goes: a node half on the screen with
        // its centre outside is off.
        if (!screen().contains(c)) {
            if (!off) off = n;
            continue;
        }
        // Has to come before reachOf(): at a clipped centre a finger meets whatever is drawn there
        // instead, and the node would be reported as covered.
        if (const engine::Node* by = engine::EventDispatcher::instance().clippedBy(n, c)) {
            if (!clipped) clipped = n, clipper = by;
            continue;
        }
        const Reach r = reachOf(n, c);
        // A disabled widget takes no touch, so what lies behind it in its own box does; one under
        // another box is covered first.
        if (enabledOf(n) == false && !(r.kind == Reach::Covered && ownerOf(r.by) != ownerOf(n))) {
            // A node that is no widget, or is only looked at, does not get here: the empty
            // optional from enabledOf() does not compare equal to false.
            if (!disabled) disabled = n;
            continue;
        }
        if (r.kind == Reach::Reached) {
            out.node = n;
            break;
        }
        if (r.kind == Reach::Covered && !covered) covered = n, coveredBy = r.by;
        if (r.kind == Reach::Untaken && !untaken) untaken = n;
    }
    // Shown on the screen, but nothing there takes touches: a finger can still press it.
    if (!out.node) out.node = untaken;
    if (out.node) {
        out.point = centreOf(out.node);
        // Counted as "find" lists them: the hidden ones are not on the screen.
        if (visible > 1) {
            out.note = "the first a finger reaches of " + std::to_string(visible) + " of that name";
            const std::string owner = ownerOf(out.node);
            if (!owner.empty()) out.note += ", in " + owner;
        }
        return out;
    }
    const engine::Rect s = screen();
    // Only these two set blocked. A match that is clipped, off the screen or hidden leaves it at
    // NotBlocked with just the error text, and the item command relies on that to let such an item
    // through.
    if (disabled) {
        out.blocked = Pick::Disabled;
        out.blockedNode = disabled;
    } else if (covered) {
        out.blocked = Pick::Covered;
        out.blockedNode = covered;
        out.coveredBy = coveredBy;
    }
    // With several matches in different states one reason is given, in this order: a match that is
    // covered is reported rather than another that is off the screen.
    if (disabled) {
        const auto* widget = dynamic_cast<const engine::ui::Widget*>(disabled);
        out.error = "\"" + name + "\" at " + pointText(centreOf(disabled)) + " is disabled (" +
                    (widget && !widget->isBright() ? "shown dim" : "it takes no touches") +
                    "): a finger there presses nothing";
    } else if (covered) {
        out.error = "\"" + name + "\" at " + pointText(centreOf(covered)) + " is covered by " + describe(coveredBy);
    } else if (clipped) {
        out.error = "\"" + name + "\" at " + pointText(centreOf(clipped)) + " is outside the shown part of " +
                    describe(clipper) + ": drag it into view";
    } else if (off) {
        out.error = "\"" + name + "\" is off the screen: its centre is at " + pointText(centreOf(off)) +
                    ", the screen is " + num(s.size.width) + "x" + num(s.size.height) + "; drag it into view";
    } else {
        // Each shown match has ended in one of the groups above, so visible is 0 here and the
        // number printed is that of all matches.
        out.error = "\"" + name + "\" is hidden (" + std::to_string(all.size() - visible) +
                    " of that name, none shown; a tower floor off the screen is hidden too, drag it into view)";
    }
    return out;
}

}  // namespace host
