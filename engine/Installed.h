#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// The process-wide implementation behind a seam (clock, random). Replaced ones stay alive: another
// thread may still be using the reference that get() gave it.
template <typename T>
class Installed {
public:
    using MakeDefault = std::shared_ptr<T> (*)();

    explicit Installed(MakeDefault makeDefault)
        : makeDefault_(makeDefault), current_(makeDefault()), active_(current_.get()) {}

    T& get() {
        std::lock_guard lock(mutex_);
        return *active_;
    }

    // Null restores the default.
    void install(std::shared_ptr<T> next) {
        if (!next) next = makeDefault_();
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(current_));
        current_ = std::move(next);
        active_ = current_.get();
    }

private:
    MakeDefault makeDefault_;
    std::mutex mutex_;
    std::shared_ptr<T> current_;
    std::vector<std::shared_ptr<T>> retired_;
    T* active_;
};

}  // namespace engine
