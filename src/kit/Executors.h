#pragma once

#include <functional>

// Runs a function now or hands it elsewhere.
class Callbacker {
public:
    virtual ~Callbacker() = default;
    virtual void callback(const std::function<void()>& fn) = 0;
};

// Runs the function at once, on the caller's thread.
class SyncCallbacker : public Callbacker {
public:
    void callback(const std::function<void()>& fn) override;
};

// Hands a copy of the function to the main thread and returns.
class GLThreadCallbacker : public Callbacker {
public:
    void callback(const std::function<void()>& fn) override;
};

class Runnable {
public:
    explicit Runnable(std::function<void()> fn) : _fn(std::move(fn)) {}
    void run() {
        if (_fn) _fn();
    }

private:
    std::function<void()> _fn;
};

class ThreadExecutor {
public:
    virtual ~ThreadExecutor() = default;
    // Takes ownership of the runnable.
    virtual void run(Runnable* runnable) = 0;
    void run(const std::function<void()>& fn) { run(new Runnable(fn)); }
};

// Runs each runnable on the main thread, then destroys it.
class SingleThreadExecutor : public ThreadExecutor {
public:
    using ThreadExecutor::run;
    void run(Runnable* runnable) override;
};
