#pragma once

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"

// The project's data set, read as plain JSON from data/configures, loaded once per test program.
namespace gamedata {

// The checkout, or the copy of its data named by WARELOFT_TEST_SOURCE_DIR for a run as another user,
// who may not reach the checkout.
inline std::string sourceDir() {
    const char* copy = std::getenv("WARELOFT_TEST_SOURCE_DIR");
    return copy && *copy ? std::string(copy) : std::string(WARELOFT_SOURCE_DIR);
}
inline std::string dataDir() { return sourceDir() + "/data/configures/"; }

inline std::unique_ptr<rapidjson::Document> readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    auto doc = std::make_unique<rapidjson::Document>();
    doc->Parse(text.str().c_str());
    if (doc->HasParseError()) return nullptr;
    return doc;
}

// The tables as the loader asks for them ("configures/NAME"), from the plain files.
inline Configures::DocumentSource dataSetSource() {
    return [](const std::string& name) -> Configures::DocumentPtr {
        const auto slash = name.find_last_of('/');
        return readJson(dataDir() + (slash == std::string::npos ? name : name.substr(slash + 1)));
    };
}

inline void load() {
    static bool loaded = false;
    if (loaded) return;
    Configures::setDocumentSource(dataSetSource());
    Configures::initInfos();
    Configures::init();
    loaded = true;
}

inline std::unique_ptr<rapidjson::Document> parse(const std::string& text) {
    auto doc = std::make_unique<rapidjson::Document>();
    doc->Parse(text.c_str());
    return doc;
}

// Runs the game's timers for whole seconds, one tick per second.
inline void runSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) TimerManager::getInstance()->onTimer(1.0f);
}

// Every test starts with no timers, no observers, a clean save flag and a fixed clock.
inline void resetWorld() {
    TimerManager::getInstance()->stopAll();
    TimerManager::getInstance()->onTimer(0.0f);
    NotificationManager::getInstance()->clearAll();
    ModelBaseInfo::_bDirty = false;
    engine::Clock::install(std::make_shared<engine::ManualClock>(1'700'000'000'000LL));
    engine::Random::install(std::make_shared<engine::SeededRandom>(7));
}

// Records the posts of one status type, each with a copy of what it carried.
template <typename T>
struct PostLog {
    using Channel = NotificationImpl<T>;
    struct Entry {
        int code;
        typename Channel::Sender sender;
        typename Channel::Payload data;
    };
    std::vector<Entry> entries;

    explicit PostLog(std::initializer_list<int> codes) {
        for (int c : codes) {
            NotificationManager::getInstance()->getImpl(T(c))->addObserver(
                T(c),
                [this](const T& code, typename Channel::Sender sender, const typename Channel::Payload& data) {
                entries.push_back({code, sender, data});
                },
                this, nullptr, PRIORITY_NORMAL);
        }
    }
    ~PostLog() { NotificationManager::getInstance()->removeObserverAll(this); }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (auto& e : entries) out.push_back(e.code);
        return out;
    }
    int count(int code) const {
        int n = 0;
        for (auto& e : entries) n += e.code == code;
        return n;
    }
};

}  // namespace gamedata
