/*
 * Keeps each reference-counted object on one list of live objects and puts releases off in a pool
 * until it is drained. The constructor links an object in and the destructor unlinks it, so the
 * counts and forEachLive() need only that list. autorelease() queues the pointer without touching
 * the count, and drain() makes the release later. List and pool have a mutex each, and neither is
 * held during a call-back or a drain's releases.
 */
#include "engine/Object.h"

#include <mutex>
#include <vector>

#include "engine/Log.h"

namespace engine {

// Every live object, in the order made, linked through the objects themselves.
struct LiveObjects {
    std::mutex mutex;
    Object* first = nullptr;
    Object* last = nullptr;
    std::size_t count = 0;

    void add(Object* o) {
        std::lock_guard lock(mutex);
        o->livePrev_ = last;
        o->liveNext_ = nullptr;
        (last ? last->liveNext_ : first) = o;
        last = o;
        ++count;
    }
    void remove(Object* o) {
        std::lock_guard lock(mutex);
        (o->livePrev_ ? o->livePrev_->liveNext_ : first) = o->liveNext_;
        (o->liveNext_ ? o->liveNext_->livePrev_ : last) = o->livePrev_;
        o->livePrev_ = o->liveNext_ = nullptr;
        --count;
    }
};

namespace {

LiveObjects& registry() {
    static LiveObjects* r = new LiveObjects;  // outlives every static Object
    return *r;
}

struct Pool {
    std::mutex mutex;
    std::vector<Object*> items;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

Object::Object() { registry().add(this); }

Object::~Object() { registry().remove(this); }

void Object::retain() {
    if (refs_.fetch_add(1, std::memory_order_relaxed) <= 0) {
        engineError("retain of an object (%s) that is being destroyed", typeName());
    }
}

void Object::release() {
    // The old value decides: 1 drops to 0 and deletes, while 0 drops to -1, is put back and
    // reported, so a stray release inside the destructor cannot delete twice.
    int before = refs_.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 0) {
        refs_.fetch_add(1, std::memory_order_relaxed);
        engineError("release of an object (%s) whose reference count is already 0", typeName());
        return;
    }
    if (before == 1) delete this;
}

Object* Object::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

std::size_t Object::liveCount() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.count;
}

std::size_t Object::liveCount(std::string_view typeName) {
    std::size_t n = 0;
    forEachLive([&](Object* o) { n += typeName == o->typeName(); });
    return n;
}

void Object::forEachLive(const std::function<void(Object*)>& fn) {
    // fn runs on a copy with the mutex free, since it may make objects or call liveCount(), which
    // lock it again. The copy holds no references: fn must not destroy an object still to be
    // visited.
    std::vector<Object*> copy;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        copy.reserve(r.count);
        for (Object* o = r.first; o; o = o->liveNext_) copy.push_back(o);
    }
    for (Object* o : copy) fn(o);
}

void AutoreleasePool::add(Object* o) {
    if (!o) return;
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    p.items.push_back(o);
}

void AutoreleasePool::drain() {
    // Destructors may autorelease again; those go in the same drain.
    static std::vector<Object*> batch;
    static bool draining = false;
    if (draining) return;  // the outer drain picks these up
    draining = true;
    auto& p = pool();
    while (true) {
        {
            std::lock_guard lock(p.mutex);
            if (p.items.empty()) break;
            // The batch is empty here, so the pool is left empty and add() can fill it again while
            // the releases run unlocked.
            batch.swap(p.items);
        }
        for (Object* o : batch) o->release();
        batch.clear();
    }
    draining = false;
}

std::size_t AutoreleasePool::pending() {
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    return p.items.size();
}

}  // namespace engine
