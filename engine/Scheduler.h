#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;

inline constexpr unsigned kForever = 0xFFFFFFFFU;

// Keyed per-frame, one-shot and delayed call-backs, one entry per (target, key), run in creation
// order in step 2 of the frame. Targets are not retained; an Object target is retained while its
// call-back runs.
class Scheduler {
public:
    using Fn = std::function<void(float)>;

    static Scheduler& instance();

    // interval 0 = every frame; repeat = calls after the first (kForever for no end).
    void schedule(Fn fn, const void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Fn fn, const Object* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Fn fn, const void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(fn), target, interval, kForever, 0.0F, paused, key);
    }
    void schedule(Fn fn, const Object* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(fn), target, interval, kForever, 0.0F, paused, key);
    }
    void scheduleOnce(Fn fn, const void* target, float delay, const std::string& key) {
        schedule(std::move(fn), target, 0.0F, 0, delay, false, key);
    }
    void scheduleOnce(Fn fn, const Object* target, float delay, const std::string& key) {
        schedule(std::move(fn), target, 0.0F, 0, delay, false, key);
    }

    void unschedule(const std::string& key, const void* target);
    void unscheduleAll(const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void pause(const void* target);
    void resume(const void* target);
    bool isPaused(const std::string& key, const void* target) const;

    // The target's pending keys in creation order.
    std::vector<std::string> keysOf(const void* target) const;
    std::size_t entryCount() const;

    // The Director marks the frame's start, so entries made in step 1 wait for the next frame.
    void beginFrame();
    // Step 2 of the frame; the Director calls it.
    void update(float dt);
    // Drops every entry (test reset).
    void clear();

private:
    struct Entry;
    using Id = std::pair<const void*, std::string>;

    void add(Fn fn, const void* target, Object* holder, float interval, unsigned repeat, float delay, bool paused,
             const std::string& key);
    void kill(Entry* e);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;  // creation order
    std::map<Id, Entry*> index_;
    int running_ = 0;
    bool dirty_ = false;
    bool marked_ = false;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t frameSeq_ = 0;
};

}  // namespace engine
