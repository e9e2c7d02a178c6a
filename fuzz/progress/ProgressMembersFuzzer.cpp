// Arbitrary JSON as a visited save's "achievement" and "guideStep" members: read without a crash
// (a record past its chain or a sequence not configured is the data error the registry turns into
// a refused save), and what is written back reads back to the same text.
#include <cstdint>
#include <cstdio>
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
#include "progress/AchievementInfo.h"
#include "progress/GuideInfo.h"

namespace {

void setUp() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    engine::Clock::install(std::make_shared<engine::ManualClock>(1'700'000'000'000LL));
    Configures::setDocumentSource([](const std::string& name) -> Configures::DocumentPtr {
        const auto slash = name.find_last_of('/');
        std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/" +
                         (slash == std::string::npos ? name : name.substr(slash + 1)));
        if (!in) return nullptr;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return JsonLoader::stringToJson(text);
    });
    Configures::initInfos();
    Configures::init();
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
    Model first;
    try {
        first.initWithJson(member);
    } catch (const std::out_of_range&) {
        return;
    }
    const std::string text = written(first);
    auto again = JsonLoader::stringToJson(text);
    if (!again) std::abort();
    Model second;
    second.initWithJson(*again);
    if (written(second) != text) {
        fprintf(stderr, "FIRST %s\nSECOND %s\n", text.c_str(), written(second).c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    auto doc = JsonLoader::stringToJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    roundTrip<AchievementInfo>(*doc);
    roundTrip<GuideInfo>(*doc);
    return 0;
}
