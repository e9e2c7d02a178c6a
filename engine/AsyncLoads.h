#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Asynchronous texture and armature loads complete through the main-thread queue; tests may hold
// them and decide each one's outcome.
namespace detail {
// fn(ok) runs on a later frame; ok=false forces a failure.
void startAsyncLoad(const std::string& name, std::function<void(bool ok)> fn);
}  // namespace detail

namespace test {
void holdAsyncLoads(bool hold);
bool asyncLoadsHeld();
// Names of held loads in start order (one entry per load).
std::vector<std::string> pendingLoads();
// Hands the held loads of that name to the queue (they complete on the next frame); false if none.
bool completeLoad(const std::string& name, bool ok);
}  // namespace test

}  // namespace engine
