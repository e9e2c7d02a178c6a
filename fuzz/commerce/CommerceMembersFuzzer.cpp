// Arbitrary JSON as the save's "mall" and "ads" members: read without a crash, and what is
// written back reads back to the same text.
#include <cstdint>
#include <string>

#include "fuzz/common/GameData.h"
#include "commerce/AdsInfo.h"
#include "commerce/MallInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzdata::loadTables(), true);
    (void)ready;
    auto doc = JsonLoader::stringToJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    fuzzdata::roundTrip<MallInfo>(*doc);
    fuzzdata::roundTrip<AdsInfo>(*doc);
    return 0;
}
