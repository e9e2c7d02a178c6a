// Arbitrary JSON as the save's "mining" and "tools" members (a visited player's save comes from
// another device): read without a crash, and what is written back reads back to the same text.
#include <cstdint>
#include <string>

#include "fuzz/common/GameData.h"
#include "mining/MiningInfo.h"
#include "mining/MiningToolkitInfo.h"

namespace {
void setUp() {
    fuzzdata::loadTables();
    MiningInfo::defaultMinerSource() = [](const std::string& name) { return fuzzdata::readTable(name); };
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    auto doc = JsonLoader::stringToJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    fuzzdata::roundTrip<MiningInfo>(*doc);
    fuzzdata::roundTrip<MiningToolkitInfo>(*doc);
    return 0;
}
