#include "framework/ModelBaseInfo.h"

bool ModelBaseInfo::_bDirty = false;

ModelBaseInfo::JsonValuePtr ModelBaseInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>&) { return nullptr; }

bool ModelBaseInfo::initWithJson(const rapidjson::Value&) { return false; }

void ModelBaseInfo::updateWithLeftTime(long) {}
