/*
 * Runs timed call-backs, one live entry per target and key. entries_ owns the entries in creation
 * order, while index_ finds the live ones by id. Killing an entry takes it out of index_ at once,
 * but its memory stays in entries_ until no update is running, so a call-back may schedule,
 * unschedule or clear freely while update() walks the list. beginFrame() fixes which entries the
 * next update() may run; without it, update() takes the entries present when it starts.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Object.h"

namespace engine {

struct Scheduler::Entry {
    Fn fn;
    const void* target;
    // The target again when it is an Object, otherwise null. Not owned: update() retains it only
    // around a call.
    Object* holder;
    std::string key;
    double interval;
    double delay;
    unsigned repeat;
    std::uint64_t seq = 0;
    unsigned callsAfterFirst = 0;
    // Time since the last call, or since creation before the first one. It does not grow while the
    // entry is paused.
    double elapsed = 0;
    bool called = false;
    bool paused;
    bool dead = false;
};

Scheduler& Scheduler::instance() {
    static Scheduler s;
    return s;
}

void Scheduler::schedule(Fn fn, const void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    add(std::move(fn), target, nullptr, interval, repeat, delay, paused, key);
}

void Scheduler::schedule(Fn fn, const Object* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    // The cast is needed because update() retains and releases the target.
    add(std::move(fn), target, const_cast<Object*>(target), interval, repeat, delay, paused, key);
}

void Scheduler::add(Fn fn, const void* target, Object* holder, float interval, unsigned repeat, float delay,
                    bool paused, const std::string& key) {
    if (!fn) {
        engineError("schedule of an empty function under key \"%s\"", key.c_str());
        return;
    }
    Id id{target, key};
    if (index_.count(id)) return;  // a pending entry stays exactly as it is
    auto e = std::make_unique<Entry>();
    e->fn = std::move(fn);
    e->target = target;
    e->holder = holder;
    e->key = key;
    e->interval = std::max(0.0f, interval);
    e->delay = std::max(0.0f, delay);
    e->repeat = repeat;
    e->paused = paused;
    e->seq = nextSeq_++;
    index_.emplace(std::move(id), e.get());
    entries_.push_back(std::move(e));
}

// Freeing the index slot at once lets the same id be scheduled again within the running update.
void Scheduler::kill(Entry* e) {
    if (e->dead) return;
    e->dead = true;
    dirty_ = true;
    index_.erase(Id{e->target, e->key});
    if (!running_) compact();
}

void Scheduler::compact() {
    if (!dirty_) return;
    dirty_ = false;
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    auto it = index_.find(Id{target, key});
    if (it != index_.end()) kill(it->second);
}

void Scheduler::unscheduleAll(const void* target) {
    // The default string sorts before every other, so this lands on the target's first key.
    auto it = index_.lower_bound(Id{target, std::string()});
    // Collected first, since kill() erases from index_ and would invalidate the iterator of a
    // direct loop.
    std::vector<Entry*> doomed;
    for (; it != index_.end() && it->first.first == target; ++it) doomed.push_back(it->second);
    for (Entry* e : doomed) kill(e);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return index_.count(Id{target, key}) != 0;
}

void Scheduler::pause(const void* target) {
    for (auto it = index_.lower_bound(Id{target, std::string()}); it != index_.end() && it->first.first == target; ++it)
        it->second->paused = true;
}

void Scheduler::resume(const void* target) {
    for (auto it = index_.lower_bound(Id{target, std::string()}); it != index_.end() && it->first.first == target; ++it)
        it->second->paused = false;
}

bool Scheduler::isPaused(const std::string& key, const void* target) const {
    auto it = index_.find(Id{target, key});
    return it != index_.end() && it->second->paused;
}

std::vector<std::string> Scheduler::keysOf(const void* target) const {
    std::vector<std::string> keys;
    for (auto& e : entries_)
        if (!e->dead && e->target == target) keys.push_back(e->key);
    return keys;
}

std::size_t Scheduler::entryCount() const { return index_.size(); }

void Scheduler::beginFrame() {
    // With entries 0 to 4 made so far this stores 5, so an entry made later in the frame gets 5 or
    // more and waits.
    frameSeq_ = nextSeq_;
    marked_ = true;
}

void Scheduler::update(float frameDt) {
    if (running_) {
        engineError("nested scheduler update");
        return;
    }
    ++running_;
    const double dt = std::max(0.0f, frameDt);
    // Only entries that existed when the frame began; later ones sit at the end in creation order.
    const std::uint64_t limit = marked_ ? frameSeq_ : nextSeq_;
    marked_ = false;
    // Size and position are read afresh each pass because a call-back may append and move the
    // vector's storage. The Entry itself stays put on the heap.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->seq >= limit) break;
        if (e->dead || e->paused) continue;
        e->elapsed += dt;
        // The first call waits for delay, later ones for interval. With interval 0.5 and steps of
        // 0.2 the call comes on the third step and receives 0.6; the extra 0.1 is not carried
        // over.
        if (e->elapsed < (e->called ? e->interval : e->delay)) continue;
        const float accounted = static_cast<float>(e->elapsed);
        e->elapsed = 0;
        bool last = false;
        if (e->called) {
            ++e->callsAfterFirst;
            // With repeat 2 the first call is not counted, then the count reaches 1 and 2, which
            // makes three calls in all.
            last = e->repeat != kForever && e->callsAfterFirst >= e->repeat;
        } else {
            e->called = true;
            last = e->repeat == 0;
        }
        // A finished entry goes before its call, so the call may schedule the same key afresh.
        Fn keep;
        if (last) {
            keep = std::move(e->fn);
            kill(e);
        }
        Object* holder = e->holder;
        // Keeps the target alive if its own call-back drops the last other reference. The pointer
        // was copied beforehand, so the release does not depend on the entry.
        if (holder) holder->retain();
        if (last) keep(accounted);
        else e->fn(accounted);
        if (holder) holder->release();
    }
    --running_;
    compact();
}

void Scheduler::clear() {
    // During an update the dead marks make the loop skip the remaining entries, and the update's
    // closing compact() frees them.
    for (auto& e : entries_) e->dead = true;
    index_.clear();
    dirty_ = true;
    if (!running_) compact();
}

}  // namespace engine
