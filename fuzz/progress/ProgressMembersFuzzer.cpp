// Arbitrary JSON as a visited save's "achievement" and "guideStep" members: read without a crash
// (a record past its chain or a sequence not configured is the data error the registry turns into
// a refused save), and what is written back reads back to the same text.
#include <cstdint>
#include <string>

#include "fuzz/common/GameData.h"
#include "progress/AchievementInfo.h"
#include "progress/GuideInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzdata::loadTables(), true);
    (void)ready;
    auto doc = JsonLoader::stringToJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    fuzzdata::roundTrip<AchievementInfo>(*doc);
    fuzzdata::roundTrip<GuideInfo>(*doc);
    return 0;
}
