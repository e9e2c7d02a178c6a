/*
 * Supplies defaults that save, load and update nothing, with writeJson passing on whatever value a
 * model's getJsonValue builds.
 */
#include "framework/ModelBaseInfo.h"

bool ModelBaseInfo::_bDirty = false;

ModelBaseInfo::JsonValuePtr ModelBaseInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>&) { return nullptr; }

bool ModelBaseInfo::writeJson(JsonSink& out) {
    JsonValuePtr value = getJsonValue(out.scratch());
    if (!value) return false;
    out.value(*value);
    return true;
}

bool ModelBaseInfo::initWithJson(const rapidjson::Value&) { return false; }

void ModelBaseInfo::updateWithLeftTime(long) {}
