#pragma once

#include "engine/Object.h"

#include <map>
#include <mutex>
#include <string>

namespace QD {

// The market channel's settings as Java sends them at start. Java writes on its own thread while
// the main thread reads, so the table has a lock. The first value of a name stays.
class MarketChannelConfMgr : public engine::Object {
public:
    static MarketChannelConfMgr* getInstance();

    const char* typeName() const override { return "MarketChannelConfMgr"; }

    void setConfig(const std::string& name, const std::string& value);
    // "" when absent; nothing is added.
    std::string getConfig(const std::string& name) const;
    // "market.channel.name", or "dev" while it is empty.
    std::string getMarketChannelName() const;

    // Empties the table (a fresh process, for tests).
    void clear();

private:
    MarketChannelConfMgr() = default;

    mutable std::mutex _mutex;
    std::map<std::string, std::string> _config;
};

}  // namespace QD
