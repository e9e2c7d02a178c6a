/*
 * Holds named text settings in one table shared between threads, each access to the table taking
 * the mutex.
 */
#include "kit/MarketChannelConfMgr.h"

namespace QD {

MarketChannelConfMgr* MarketChannelConfMgr::getInstance() {
    static MarketChannelConfMgr* instance = new MarketChannelConfMgr();
    return instance;
}

void MarketChannelConfMgr::setConfig(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _config.emplace(name, value);
}

std::string MarketChannelConfMgr::getConfig(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _config.find(name);
    // Returned as a copy, so the caller holds no reference into the table once the lock is gone.
    return it == _config.end() ? std::string() : it->second;
}

std::string MarketChannelConfMgr::getMarketChannelName() const {
    // No lock is taken here: getConfig takes it, and std::mutex must not be locked twice by one
    // thread.
    std::string name = getConfig("market.channel.name");
    return name.empty() ? std::string("dev") : name;
}

void MarketChannelConfMgr::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _config.clear();
}

}  // namespace QD
