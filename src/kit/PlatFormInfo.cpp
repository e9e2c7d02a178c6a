#include "kit/PlatFormInfo.h"

PlatFormInfo* PlatFormInfo::getInstance()
{
    static PlatFormInfo* instance = new PlatFormInfo();
    return instance;
}

void PlatFormInfo::setInfo(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    info_[key] = value;
}

std::string PlatFormInfo::getInfo(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = info_.find(key);
    return it == info_.end() ? std::string() : it->second;
}

void PlatFormInfo::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    info_.clear();
}
