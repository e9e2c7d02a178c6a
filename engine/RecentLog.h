#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// A test hook's record of what the engine did: off until a test asks, then only the latest
// entries, so a game that runs for hours holds none and a test that runs long holds a few.
// Not locked: its owner locks where threads meet.
class RecentLog {
public:
    explicit RecentLog(std::size_t capacity) : capacity_(capacity) {}

    // Stopping also forgets what was kept.
    void keep(bool on) {
        keeping_ = on;
        if (!on) entries_.clear();
    }
    bool keeping() const { return keeping_; }
    void add(std::string entry) {
        if (!keeping_) return;
        if (entries_.size() == capacity_) entries_.pop_front();
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const { return {entries_.begin(), entries_.end()}; }

private:
    std::size_t capacity_;
    bool keeping_ = false;
    std::deque<std::string> entries_;
};

}  // namespace engine
