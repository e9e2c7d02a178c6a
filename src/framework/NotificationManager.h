#pragma once

#include <functional>
#include <list>
#include <map>
#include <set>

#include "framework/StatusChannel.h"

// Observer priorities: higher runs first. Views, boxes and controllers use PRIORITY_NORMAL; the
// links from one model to another use PRIORITY_MODEL so they run before any view sees the post.
enum PriorityLevels : int {
    PRIORITY_NORMAL = 3,
    PRIORITY_MODEL = 6,
};

template <typename T>
class NotificationImpl;

class _NotificationImplBase {  // NOLINT(bugprone-reserved-identifier): the channels' base keeps its name
public:
    virtual ~_NotificationImplBase() = default;
    virtual void removeObserver(void* observer) = 0;

protected:
    friend class NotificationManager;
    // Walks of this channel under way (nested posts included). Marked entries are freed only by
    // the outermost walk, and a channel cleared during a walk is freed when that walk ends.
    int _walkDepth = 0;
    bool _orphaned = false;
    // Marks every entry, so a walk under way on a cleared channel calls nobody further.
    virtual void markAll() = 0;
    // Forgets the type's instance pointer without freeing the channel.
    virtual void detach() = 0;
};

// The registry of every channel that exists.
class NotificationManager {
public:
    static NotificationManager* getInstance();

    template <typename T>
    NotificationImpl<T>* getImpl(const T& code);
    // Marks the observer's entries in the channel of T, if it exists: a model's destructor runs
    // after the channels were cleared, and a channel made only to be searched holds nothing.
    template <typename T>
    void removeObserver(const T& code, void* observer);

    // Marks the observer's entries in every channel (dying views and boxes).
    void removeObserverAll(void* observer);
    // Deletes every channel; the next getImpl gives a fresh, empty one.
    void clearAll();

private:
    NotificationManager() = default;
    template <typename T>
    friend class NotificationImpl;

    std::set<_NotificationImplBase*> _impls;
};

// The channel of status type T: one instance per type, made by NotificationManager::getImpl. Its
// posts carry StatusChannel<T>'s sender and payload; the observer is only an identity for removal.
template <typename T>
class NotificationImpl : public _NotificationImplBase {
public:
    using Sender = typename StatusChannel<T>::Sender;
    using Payload = typename StatusChannel<T>::Payload;
    using Callback = std::function<void(const T&, Sender, const Payload&)>;

    struct ObserverNode {
        int state;
        T code;
        void* observer;
        Sender sender;
        Callback callback;
        PriorityLevels priority;
    };

    static inline NotificationImpl* _pInstance = nullptr;

    ~NotificationImpl() override {
        if (_pInstance == this) _pInstance = nullptr;
    }

    // After every entry of equal or higher priority; a null sender filter matches any sender.
    void addObserver(const T& code, const Callback& callback, void* observer, Sender sender, PriorityLevels priority) {
        auto& list = _observers[code];
        auto it = list.begin();
        while (it != list.end() && it->priority >= priority) ++it;
        list.insert(it, ObserverNode{STATE_ACTIVE, code, observer, sender, callback, priority});
    }

    // The payload lives only during the post.
    void post(const T& code, Sender sender, const Payload& data = Payload{}) {
        auto found = _observers.find(code);
        if (found == _observers.end()) return;
        auto& list = found->second;
        WalkGuard guard(this);
        auto it = list.begin();
        while (it != list.end()) {
            if (it->state == STATE_REMOVED) {
                if (_walkDepth == 1 && !_orphaned) {
                    it = list.erase(it);
                } else {
                    ++it;
                }
                continue;
            }
            if (it->sender == nullptr || it->sender == sender) {
                // Entries are never unlinked during an inner walk, so `it` survives the call-back.
                it->callback(code, sender, data);
            }
            ++it;
        }
    }

    void removeObserver(void* observer) override {
        for (auto& [code, list] : _observers) {
            for (auto& node : list) {
                if (node.observer == observer) node.state = STATE_REMOVED;
            }
        }
    }

    // Entries for the code, marked ones included.
    std::size_t entryCount(const T& code) const {
        auto found = _observers.find(code);
        return found == _observers.end() ? 0 : found->second.size();
    }

private:
    friend class NotificationManager;
    enum { STATE_ACTIVE = 1, STATE_REMOVED = 4 };

    NotificationImpl() = default;

    struct WalkGuard {
        explicit WalkGuard(NotificationImpl* impl) : impl(impl) { ++impl->_walkDepth; }
        ~WalkGuard() {
            if (--impl->_walkDepth == 0 && impl->_orphaned) delete impl;
        }
        NotificationImpl* impl;
    };

    void markAll() override {
        for (auto& [code, list] : _observers) {
            for (auto& node : list) node.state = STATE_REMOVED;
        }
    }

    void detach() override {
        if (_pInstance == this) _pInstance = nullptr;
    }

    std::map<T, std::list<ObserverNode>> _observers;
};

template <typename T>
NotificationImpl<T>* NotificationManager::getImpl(const T&) {
    // A channel is registered once, when made: clearAll forgets every instance it drops, so one that
    // exists is always in the set.
    if (NotificationImpl<T>::_pInstance == nullptr) {
        NotificationImpl<T>::_pInstance = new NotificationImpl<T>();
        _impls.insert(NotificationImpl<T>::_pInstance);
    }
    return NotificationImpl<T>::_pInstance;
}

template <typename T>
void NotificationManager::removeObserver(const T&, void* observer) {
    if (NotificationImpl<T>* impl = NotificationImpl<T>::_pInstance) impl->removeObserver(observer);
}
