#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace engine {

// Reference counted: count 1 at construction, the last release destroys at once.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain();
    void release();
    // One release, done when the pool drains (at the end of the frame).
    Object* autorelease();
    int referenceCount() const { return refs_.load(std::memory_order_relaxed); }

    // The kind's name, for the dump and liveCount.
    virtual const char* typeName() const { return "Object"; }

    static std::size_t liveCount();
    // Live objects whose typeName() is exactly this.
    static std::size_t liveCount(std::string_view typeName);
    // Live objects that are a T (subclasses included).
    template <class T>
    static std::size_t liveCountOf() {
        std::size_t n = 0;
        forEachLive([&n](Object* o) { n += dynamic_cast<T*>(o) != nullptr; });
        return n;
    }
    static void forEachLive(const std::function<void(Object*)>& fn);

private:
    friend struct LiveObjects;
    std::atomic<int> refs_{1};
    // Links of the live-object list: an object is counted without a block of its own.
    Object* livePrev_ = nullptr;
    Object* liveNext_ = nullptr;
};

class AutoreleasePool {
public:
    static void add(Object* o);
    // Releases everything added so far, also what the releases themselves add.
    static void drain();
    static std::size_t pending();
};

// new, init(), autorelease; null when init() fails.
template <class T, class... Args>
T* create(Args&&... args) {
    T* o = new T(std::forward<Args>(args)...);
    if (!o->init()) {
        o->release();
        return nullptr;
    }
    o->autorelease();
    return o;
}

// Holds one reference for its lifetime.
template <class T>
class Retained {
public:
    Retained() = default;
    Retained(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Retained(const Retained& o) : Retained(o.p_) {}
    Retained(Retained&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Retained& operator=(Retained o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Retained() {
        if (p_) p_->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset(T* p = nullptr) { Retained(p).swap(*this); }
    void swap(Retained& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

}  // namespace engine
