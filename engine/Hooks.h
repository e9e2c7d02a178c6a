#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace engine {

class Node;

enum class FramePhase { Actions, Armatures };
enum class TouchPhase { Began, Moved, Ended, Cancelled };
enum class TreeChange { Entered, Left, Reordered };

// Seams through which the engine's own subsystems plug into the core; not for the game.
namespace detail {

// Runs in the frame's step 3 (Actions) or 4 (Armatures) with the frame's dt; one per phase.
void setFramePhase(FramePhase phase, std::function<void(float)> fn);
// Called for a node on clean-up (also of each node of a cleaned-up subtree) and again when it is
// destroyed, so bound state (actions, listeners) can go with it. The node may be mid-destruction:
// use it as an identity only when `dying` is true.
void addNodeCleanupHook(std::function<void(Node* node, bool dying)> fn);
// Run by engine::test::resetEngine() after the core is reset.
void addResetHook(std::function<void()> fn);
// View::touches* convert to design points and hand each touch here.
void setTouchSink(std::function<void(TouchPhase, int id, float x, float y)> fn);
// Told when a node marked as taking touches joins (Entered) or leaves (Left) the running scene's
// tree, and when a z change moves a node of that tree among its siblings (Reordered); one hook.
void setTreeChangeHook(std::function<void(Node* node, TreeChange change)> fn);

void runFramePhase(FramePhase phase, float dt);
void runNodeCleanupHooks(Node* node, bool dying);
void runResetHooks();
void runTreeChangeHook(Node* node, TreeChange change);
// A lookup by name that found nothing: logged and counted when it was made under a loaded layout.
void noteLookupMiss(const Node* under, std::string_view name);
bool sendTouch(TouchPhase phase, int id, float x, float y);

}  // namespace detail
}  // namespace engine
