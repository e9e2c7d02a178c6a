#pragma once

#include "kit/LifeCycle.h"

#include <map>
#include <mutex>
#include <string>

// Platform values that Java sends (e.g. "other_id", the device's id source). Java writes them on
// its own thread while the main thread reads, so the table has a lock. The last value wins.
class PlatFormInfo : public QD::LifeCycle {
public:
    static PlatFormInfo* getInstance();

    void applicationDidFinishLaunching() override {}

    void setInfo(const std::string& key, const std::string& value);
    // "" when absent; nothing is added.
    std::string getInfo(const std::string& key) const;

    // Empties the table (a fresh process, for tests).
    void clear();

private:
    PlatFormInfo() = default;

    mutable std::mutex _mutex;
    std::map<std::string, std::string> _info;
};
