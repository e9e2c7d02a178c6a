/*
 * Keeps one process-wide table of texts by key; getInfo returns a copy made under the lock, so a
 * later write or clear cannot change what the reader holds.
 */
#include "kit/PlatFormInfo.h"

PlatFormInfo* PlatFormInfo::getInstance() {
    static PlatFormInfo* instance = new PlatFormInfo();
    return instance;
}

void PlatFormInfo::setInfo(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _info[key] = value;
}

std::string PlatFormInfo::getInfo(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _info.find(key);
    return it == _info.end() ? std::string() : it->second;
}

void PlatFormInfo::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _info.clear();
}
