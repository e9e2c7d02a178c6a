// Arbitrary JSON as the save's "mining" and "tools" members (a visited player's save comes from
// another device): read without a crash, and what is written back reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "kit/JsonLoader.h"
#include "mining/MiningInfo.h"
#include "mining/MiningToolkitInfo.h"

namespace {

Configures::DocumentPtr readData(const std::string& name) {
    const auto slash = name.find_last_of('/');
    std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/" +
                     (slash == std::string::npos ? name : name.substr(slash + 1)));
    if (!in) return nullptr;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JsonLoader::stringToJson(text);
}

void setUp() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    engine::Clock::install(std::make_shared<engine::ManualClock>(1'700'000'000'000LL));
    Configures::setDocumentSource(readData);
    Configures::initInfos();
    Configures::init();
    MiningInfo::defaultMinerSource() = [](const std::string& name) { return readData(name); };
}

template <class Model>
std::string written(Model& model) {
    rapidjson::Document doc;
    auto value = model.getJsonValue(doc.GetAllocator());
    if (!value) return "";
    doc.CopyFrom(*value, doc.GetAllocator());
    return JsonLoader::jsonToStr(doc);
}

template <class Model>
void roundTrip(const rapidjson::Value& member) {
    auto first = std::make_unique<Model>();
    try {
        if (!first->initWithJson(member)) return;
    } catch (const std::out_of_range&) {
        return;  // ids the tables lack: the load is refused
    }
    const std::string text = written(*first);
    auto again = JsonLoader::stringToJson(text);
    if (!again) std::abort();
    auto second = std::make_unique<Model>();
    if (!second->initWithJson(*again)) std::abort();
    if (written(*second) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    auto doc = JsonLoader::stringToJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    roundTrip<MiningInfo>(*doc);
    roundTrip<MiningToolkitInfo>(*doc);
    return 0;
}
