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
    // the outermost walk, and the entries of a clear during a walk are freed when that walk ends.
    int _walkDepth = 0;
    // Clears so far: a walk that sees it move stops, as the entries it stands on left the lists.
    unsigned _clears = 0;
    // Empties every list, keeping the memory of the lists and entries for the next load.
    virtual void clear() = 0;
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
    // Empties every channel: a post under way calls nobody further. The channels stay, so the next
    // load finds them made.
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
        ObserverNode node{STATE_ACTIVE, code, observer, sender, callback, priority};
        if (_spare.empty()) {
            list.insert(it, std::move(node));
        } else {
            // An entry freed before gives its node.
            list.splice(it, _spare, _spare.begin());
            *std::prev(it) = std::move(node);
        }
    }

    // The payload lives only during the post.
    void post(const T& code, Sender sender, const Payload& data = Payload{}) {
        auto found = _observers.find(code);
        if (found == _observers.end()) return;
        auto& list = found->second;
        WalkGuard guard(this);
        const unsigned clears = _clears;
        auto it = list.begin();
        while (it != list.end()) {
            if (it->state == STATE_REMOVED) {
                if (_walkDepth == 1) {
                    it = recycle(list, it);
                } else {
                    ++it;
                }
                continue;
            }
            if (it->sender == nullptr || it->sender == sender) {
                // Entries are never unlinked during an inner walk, so `it` survives the call-back,
                // unless the call-back cleared the channel: then nothing after it is called.
                it->callback(code, sender, data);
                if (_clears != clears) return;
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
    using List = std::list<ObserverNode>;

    NotificationImpl() = default;

    struct WalkGuard {
        explicit WalkGuard(NotificationImpl* impl) : impl(impl) { ++impl->_walkDepth; }
        ~WalkGuard() {
            if (--impl->_walkDepth == 0 && !impl->_cleared.empty()) impl->release(impl->_cleared);
        }
        NotificationImpl* impl;
    };

    // Frees the entry's call-back and keeps its node; the next entry.
    typename List::iterator recycle(List& list, typename List::iterator it) {
        auto next = std::next(it);
        it->state = STATE_REMOVED;
        it->callback = nullptr;
        _spare.splice(_spare.end(), list, it);
        return next;
    }

    void release(List& list) {
        for (auto& node : list) {
            node.state = STATE_REMOVED;
            node.callback = nullptr;
        }
        _spare.splice(_spare.end(), list);
    }

    void clear() override {
        ++_clears;
        // Codes from the last, as deleting the map freed them. A walk under way may stand on any
        // entry (its call-back running): those are marked and set aside, and freed when it ends.
        for (auto code = _observers.rbegin(); code != _observers.rend(); ++code) {
            List& list = code->second;
            if (_walkDepth > 0) {
                for (auto& node : list) node.state = STATE_REMOVED;
                _cleared.splice(_cleared.end(), list);
            } else {
                release(list);
            }
        }
    }

    std::map<T, List> _observers;
    List _cleared;  // the entries of a clear during a walk
    List _spare;    // nodes of freed entries, call-backs dropped
};

template <typename T>
NotificationImpl<T>* NotificationManager::getImpl(const T&) {
    // Made and registered once: a clear empties a channel but keeps it.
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
