#include "framework/TimerManager.h"

#include <algorithm>
#include <utility>

#include "engine/Scheduler.h"

namespace {

const char* const kTickKey = "timer_manager";

TimerManager::TimerNode makeNode(const std::function<void(void*)>& callback, float interval, float delay, int repeat) {
    TimerManager::TimerNode node;
    node.delay = delay;
    node.interval = interval;
    node.repeat = repeat;
    node.callback = callback;
    return node;
}

}  // namespace

TimerManager* TimerManager::getInstance() {
    static TimerManager* instance = new TimerManager();
    return instance;
}

void TimerManager::init() {
    engine::Scheduler::instance().schedule([this](float dt) { onTimer(dt); }, static_cast<const void*>(this), 0.0F,
                                           false, kTickKey);
    std::lock_guard lock(_mutex);
    _state = STATE_RUNNING;
}

void TimerManager::removeTimer() {
    engine::Scheduler::instance().unschedule(kTickKey, this);
    std::lock_guard lock(_mutex);
    _state = STATE_REMOVED;
}

int TimerManager::alloc(const std::function<void(void*)>& callback, float interval, float delay, int repeat) {
    return insert(makeNode(callback, interval, delay, repeat));
}

int TimerManager::allocUnpausable(const std::function<void(void*)>& callback, float interval, float delay, int repeat) {
    TimerNode node = makeNode(callback, interval, delay, repeat);
    node.pausable = false;
    return insert(std::move(node));
}

int TimerManager::allocForController(const std::function<void(void*)>& callback, float interval, float delay,
                                     int repeat) {
    TimerNode node = makeNode(callback, interval, delay, repeat);
    node.controllers = true;
    return insert(std::move(node));
}

int TimerManager::insert(TimerNode node) {
    std::lock_guard lock(_mutex);
    // The manager's state is read under the same lock as the id and the insert: alloc comes from
    // worker threads too.
    node.state = _state == STATE_PAUSED && !node.pausable ? STATE_RUNNING : _state;
    const int id = ++_lastId;
    _timers.push_back(Entry{id, false, std::move(node)});
    return id;
}

void TimerManager::stop(int id) {
    std::lock_guard lock(_mutex);
    if (Entry* e = find(id)) e->node.state = STATE_REMOVED;
}

void TimerManager::stopAll() {
    std::lock_guard lock(_mutex);
    for (auto& e : _timers) e.node.state = STATE_REMOVED;
}

void TimerManager::clear() {
    std::vector<Entry> gone;
    {
        std::lock_guard lock(_mutex);
        if (_ticking) {
            for (auto& e : _timers) e.node.state = STATE_REMOVED;
            return;
        }
        gone.swap(_timers);
        _dropped = 0;
    }
    // Call-backs die outside the lock: what they hold may stop timers as it goes.
    gone.clear();
}

void TimerManager::stopModelTimers() {
    std::lock_guard lock(_mutex);
    for (auto& e : _timers) {
        if (!e.node.controllers) e.node.state = STATE_REMOVED;
    }
}

void TimerManager::pause(int id) {
    std::lock_guard lock(_mutex);
    Entry* e = find(id);
    if (e && e->node.state == STATE_RUNNING) e->node.state = STATE_PAUSED;
}

void TimerManager::resume(int id) {
    std::lock_guard lock(_mutex);
    Entry* e = find(id);
    if (e && e->node.state == STATE_PAUSED) e->node.state = STATE_RUNNING;
}

void TimerManager::pauseAll() {
    std::lock_guard lock(_mutex);
    if (_state != STATE_RUNNING) return;
    for (auto& e : _timers) {
        if (e.node.state == STATE_RUNNING && e.node.pausable) e.node.state = STATE_PAUSED;
    }
    _state = STATE_PAUSED;
}

void TimerManager::resumeAll() {
    std::lock_guard lock(_mutex);
    if (_state != STATE_PAUSED) return;
    for (auto& e : _timers) {
        if (e.node.state == STATE_PAUSED) e.node.state = STATE_RUNNING;
    }
    _state = STATE_RUNNING;
}

int TimerManager::getLoopedCount(int id) {
    std::lock_guard lock(_mutex);
    const Entry* e = find(id);
    return e ? e->node.fired : 0;
}

double TimerManager::secondsToNextFiring(int id) {
    std::lock_guard lock(_mutex);
    const Entry* e = find(id);
    // A repeat of 0 fires once, as the tick counts it.
    if (!e || e->node.state == STATE_REMOVED || e->node.fired >= std::max(e->node.repeat, 1)) return -1;
    // The tick's own rule: due once past the delay and past the next whole interval.
    const double interval = e->node.interval;
    const double due = std::max(static_cast<double>(e->node.delay), interval * (e->node.fired + 1));
    return std::max(0.0, due - e->node.elapsed);
}

void TimerManager::performAtMainThread(const std::function<void()>& fn) {
    alloc([fn](void*) { fn(); }, 0.0F, 0.0F, 1);
}

int TimerManager::getState() {
    std::lock_guard lock(_mutex);
    return _state;
}

std::size_t TimerManager::getTimerCount() {
    std::lock_guard lock(_mutex);
    return _timers.size() - _dropped;
}

TimerManager::Entry* TimerManager::find(int id) {
    auto it = std::lower_bound(_timers.begin(), _timers.end(), id, [](const Entry& e, int key) { return e.id < key; });
    // A record the tick has already dropped is gone, even before the sweep erases it.
    return it != _timers.end() && it->id == id && !it->drop ? &*it : nullptr;
}

void TimerManager::fire(std::size_t i, std::unique_lock<std::mutex>& lock) {
    // Run outside the lock so the call-back may alloc, stop or pause. The table may grow and move
    // meanwhile, so the call-back is held here and put back by index, also when it throws.
    std::function<void(void*)> callback = std::move(_timers[i].node.callback);
    struct PutBack {
        TimerManager* self;
        std::unique_lock<std::mutex>& lock;
        std::size_t i;
        std::function<void(void*)>& callback;
        ~PutBack() {
            lock.lock();
            self->_timers[i].node.callback = std::move(callback);
        }
    };
    lock.unlock();
    PutBack putBack{this, lock, i, callback};
    callback(nullptr);
}

void TimerManager::sweep(std::unique_lock<std::mutex>& lock) {
    if (_dropped == 0) return;
    // Call-backs die outside the lock: what they hold may stop timers as it goes.
    std::vector<std::function<void(void*)>> graveyard;
    graveyard.reserve(_dropped);
    for (auto& e : _timers) {
        if (e.drop) graveyard.push_back(std::move(e.node.callback));
    }
    std::erase_if(_timers, [](const Entry& e) { return e.drop; });
    _dropped = 0;
    lock.unlock();
    graveyard.clear();
    lock.lock();
}

void TimerManager::onTimer(float dt) {
    std::unique_lock lock(_mutex);
    // A tick from inside a call-back would sweep the table under the outer walk.
    if ((_state != STATE_RUNNING && _state != STATE_PAUSED) || _ticking) return;
    // While paused only the unpausable timers run, and the table is left as it is.
    const bool paused = _state == STATE_PAUSED;
    _ticking = true;
    struct EndOfTick {
        TimerManager* self;
        std::unique_lock<std::mutex>& lock;
        ~EndOfTick() {
            self->sweep(lock);
            self->_ticking = false;
        }
    } endOfTick{this, lock};

    // Indices, not references, across call-backs: an alloc from another thread may grow the table.
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        Entry& entry = _timers[i];
        TimerNode& node = entry.node;
        if (paused && node.pausable) continue;
        if (node.state == STATE_REMOVED) {
            if (!entry.drop) {
                entry.drop = true;
                ++_dropped;
            }
            continue;
        }
        if (node.state != STATE_RUNNING) continue;
        node.elapsed += dt;
        // floor(elapsed / interval) > fired, without the floor: fired is a whole number.
        const bool due =
            node.elapsed >= node.delay && (node.interval == 0.0F || node.elapsed / node.interval >= node.fired + 1.0);
        if (!due) continue;
        node.fired += 1;
        fire(i, lock);
        TimerNode& after = _timers[i].node;
        if (after.fired >= after.repeat) after.state = STATE_REMOVED;
    }
}
