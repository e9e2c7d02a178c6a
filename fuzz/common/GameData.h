#pragma once

// What the game-data fuzz targets share: the project's own tables read straight from data/,
// a quiet log and a fixed clock, and the round trip of a save member through its model.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MemoryFiles.h"
#include "kit/JsonLoader.h"

namespace fuzzdata {

inline Configures::DocumentPtr readTable(const std::string& name) {
    const auto slash = name.find_last_of('/');
    std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/" +
                     (slash == std::string::npos ? name : name.substr(slash + 1)));
    if (!in) return nullptr;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JsonLoader::stringToJson(text);
}

// Loads every table once; the log says nothing, so the fuzzer's own output stays readable.
inline void loadTables() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    engine::Clock::install(std::make_shared<engine::ManualClock>(1'700'000'000'000LL));
    Configures::setDocumentSource(readTable);
    Configures::initInfos();
    Configures::init();
}

// The writable folder in memory, empty, and every file the game reads or writes there: an input
// touches no disk, and restoring the memory's base after it leaves nothing behind.
inline constexpr const char* kMemoryWritable = "/fuzz/writable/";
inline void filesInMemory(engine::MemoryFiles& memory) {
    std::string error;
    if (!memory.createFolder(kMemoryWritable, error)) std::abort();
    memory.keepAsBase();
    auto& files = engine::Files::instance();
    files.setLayer(&memory);
    files.setWritablePath(kMemoryWritable);
}

template <class Model>
std::string written(Model& model) {
    rapidjson::Document doc;
    auto value = model.getJsonValue(doc.GetAllocator());
    if (!value) return "";
    doc.CopyFrom(*value, doc.GetAllocator());
    return JsonLoader::jsonToStr(doc);
}

// A member read without a crash writes text that reads back to the same text. A member naming
// ids the tables lack is refused by the load (the data error), which ends the case.
template <class Model>
void roundTrip(const rapidjson::Value& member) {
    auto first = std::make_unique<Model>();
    try {
        if (!first->initWithJson(member)) return;
    } catch (const std::out_of_range&) {
        return;
    }
    const std::string text = written(*first);
    auto again = JsonLoader::stringToJson(text);
    if (!again) std::abort();
    auto second = std::make_unique<Model>();
    if (!second->initWithJson(*again)) std::abort();
    if (written(*second) != text) std::abort();
}

}  // namespace fuzzdata
