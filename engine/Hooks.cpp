/*
 * Keeps the callbacks of the subsystems in one process-wide table and calls them on request. Each
 * frame phase, touch and tree changes have a single slot, where a later registration replaces the
 * earlier; clean-up and reset hooks add up and run in the order added. No lock guards the table.
 */
#include "engine/Hooks.h"

#include <array>
#include <deque>

namespace engine::detail {
namespace {

struct HookTables {
    // Indexed by FramePhase's value, so a new phase needs a larger array.
    std::array<std::function<void(float)>, 2> phases;
    // Deques: a subsystem may register its hooks lazily from inside a running hook, and growing a
    // deque leaves the running element where it is.
    std::deque<std::function<void(Node*, bool)>> cleanup;
    std::deque<std::function<void()>> reset;
    std::function<void(TouchPhase, int, float, float)> touch;
    std::function<void(Node*, TreeChange)> tree;
};

HookTables& hooks() {
    static HookTables h;
    return h;
}

}  // namespace

void setFramePhase(FramePhase phase, std::function<void(float)> fn) {
    hooks().phases[static_cast<std::size_t>(phase)] = std::move(fn);
}

void addNodeCleanupHook(std::function<void(Node*, bool)> fn) { hooks().cleanup.push_back(std::move(fn)); }

void addResetHook(std::function<void()> fn) { hooks().reset.push_back(std::move(fn)); }

void setTouchSink(std::function<void(TouchPhase, int, float, float)> fn) { hooks().touch = std::move(fn); }

void setTreeChangeHook(std::function<void(Node*, TreeChange)> fn) { hooks().tree = std::move(fn); }

void runFramePhase(FramePhase phase, float dt) {
    auto& fn = hooks().phases[static_cast<std::size_t>(phase)];
    if (fn) fn(dt);
}

void runNodeCleanupHooks(Node* node, bool dying) {
    auto& list = hooks().cleanup;
    // The size is read again each turn, so a hook added by a running one is called in this same
    // pass; push_back would invalidate iterators.
    for (std::size_t i = 0; i < list.size(); ++i) list[i](node, dying);
}

void runResetHooks() {
    auto& list = hooks().reset;
    for (std::size_t i = 0; i < list.size(); ++i) list[i]();
}

void runTreeChangeHook(Node* node, TreeChange change) {
    if (auto& fn = hooks().tree) fn(node, change);
}

bool sendTouch(TouchPhase phase, int id, float x, float y) {
    // False means only that no sink is set.
    if (!hooks().touch) return false;
    hooks().touch(phase, id, x, y);
    return true;
}

}  // namespace engine::detail
