/*
 * Routes every load's completion callback through the main-thread queue, so it does not run inside
 * the call that starts the load. Without a hold, startAsyncLoad posts success at once; with one,
 * callbacks wait in start order until completeLoad posts them with the outcome it is given.
 */
#include "engine/AsyncLoads.h"

#include <utility>

#include "engine/Hooks.h"
#include "engine/MainThread.h"

namespace engine {
namespace {

struct Pending {
    std::string name;
    std::function<void(bool)> fn;
};

struct State {
    bool hold = false;
    std::vector<Pending> pending;
};

State& state() {
    static State* s = [] {
        auto* st = new State;
        detail::addResetHook([st] {
            st->hold = false;
            st->pending.clear();
        });
        return st;
    }();
    return *s;
}

}  // namespace

namespace detail {
void startAsyncLoad(const std::string& name, std::function<void(bool)> fn) {
    auto& s = state();
    if (s.hold) {
        s.pending.push_back({name, std::move(fn)});
        return;
    }
    MainThread::post([fn = std::move(fn)] { fn(true); });
}
}  // namespace detail

namespace test {
// Turning the hold off posts nothing: loads already waiting stay until completeLoad names them or
// a reset drops them.
void holdAsyncLoads(bool hold) { state().hold = hold; }
bool asyncLoadsHeld() { return state().hold; }

std::vector<std::string> pendingLoads() {
    std::vector<std::string> out;
    for (auto& p : state().pending) out.push_back(p.name);
    return out;
}

bool completeLoad(const std::string& name, bool ok) {
    auto& list = state().pending;
    bool any = false;
    for (auto it = list.begin(); it != list.end();) {
        if (it->name == name) {
            MainThread::post([fn = std::move(it->fn), ok] { fn(ok); });
            // erase returns the next entry, so several held loads of one name all complete.
            it = list.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}
}  // namespace test

}  // namespace engine
