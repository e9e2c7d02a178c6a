#pragma once

#include <functional>
#include <mutex>
#include <vector>

// The game's own timer table, ticked once per frame by the engine's scheduler.
// alloc (and performAtMainThread through it) may be called from any thread; everything else runs
// on the main thread.
class TimerManager {
public:
    enum State { STATE_RUNNING = 1, STATE_PAUSED = 2, STATE_REMOVED = 4 };
    static constexpr int REPEAT_FOREVER = 0x7fffffff;

    struct TimerNode {
        float delay = 0;
        float interval = 0;
        int repeat = 0;
        int fired = 0;
        std::function<void(void*)> callback;
        int state = STATE_RUNNING;
        // Summed in double: a float total drifts within days and stops advancing after weeks.
        double elapsed = 0;
        // False for a timer that pauseAll leaves running.
        bool pausable = true;
        // True for a controller's own timer, which stopModelTimers leaves running.
        bool controllers = false;
    };

    static TimerManager* getInstance();

    void init();
    void removeTimer();

    int alloc(const std::function<void(void*)>& callback, float interval, float delay, int repeat);
    // A timer that runs on while the game's timers are paused (pauseAll), for work that is not
    // part of the game, such as storing the save; stop and stopAll end it as any other.
    int allocUnpausable(const std::function<void(void*)>& callback, float interval, float delay, int repeat);
    // A controller's own timer, one that points into no model: a model replacement
    // (stopModelTimers) leaves it running; stop and stopAll end it as any other.
    int allocForController(const std::function<void(void*)>& callback, float interval, float delay, int repeat);
    void stop(int id);
    void stopAll();
    // Drops every record at once, its call-back with it, where stopAll leaves them for the next
    // tick: for tests and fuzz targets between runs, never from inside a tick.
    void clear();
    // Every timer but the controllers' own: those of the models and of what shows them, which a
    // load, a visit or going home replaces.
    void stopModelTimers();
    void pause(int id);
    void resume(int id);
    void pauseAll();
    void resumeAll();
    int getLoopedCount(int id);
    // Seconds of running ticks until the timer fires next (its delay first); negative for an id
    // not in the table or a timer that will not fire again.
    double secondsToNextFiring(int id);

    // Runs fn once at the next running tick; from inside a timer's call-back, later in that tick.
    void performAtMainThread(const std::function<void()>& fn);

    void onTimer(float dt);

    int getState();
    // Records in the table; stopped ones count until a tick reaches them.
    std::size_t getTimerCount();

private:
    TimerManager() = default;
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    struct Entry {
        int id;
        // Set by the tick when it reaches a removed record; swept at the end of that tick.
        bool drop;
        TimerNode node;
    };

    Entry* find(int id);
    int insert(TimerNode node);
    void fire(std::size_t i, std::unique_lock<std::mutex>& lock);
    // Drops the entries the tick found removed.
    void sweep(std::unique_lock<std::mutex>& lock);

    std::mutex _mutex;
    int _lastId = 0;
    // The table, ordered by id: ids only grow, so a new timer always goes at the end. A flat
    // table keeps the per-frame walk over thousands of timers close to a plain loop. Only the
    // tick removes entries, so the tick's position stays valid while a call-back runs.
    std::vector<Entry> _timers;
    int _state = STATE_RUNNING;
    bool _ticking = false;
    std::size_t _dropped = 0;
};
