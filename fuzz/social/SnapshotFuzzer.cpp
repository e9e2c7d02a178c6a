// Arbitrary bytes as the snapshot texts of a friends reply, as one added friend's object, and as
// the snapshot cache: other players' games write them, so nothing in them may crash this one.
// The cache lies in memory, gone after each input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/Configures.h"
#include "fuzz/common/GameData.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MemoryFiles.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "social/SocialInfo.h"

namespace {

engine::MemoryFiles& memory() {
    static engine::MemoryFiles files;
    return files;
}

void setUp() {
    fuzzdata::loadTables();
    fuzzdata::filesInMemory(memory());
}

// The snapshot readers over the bytes; what they made dies with the social model.
void readSnapshots(const std::string& bytes) {
    SocialInfo social;
    rapidjson::Document reply(rapidjson::kArrayType);
    reply.PushBack(
        rapidjson::Value(bytes.c_str(), static_cast<rapidjson::SizeType>(bytes.size()), reply.GetAllocator()),
        reply.GetAllocator());
    social.updateRandomSnapshots(reply);

    rapidjson::Document object;
    if (JsonLoader::parseText(object, bytes)) {
        social.addFriendSnapshots(object);
        // The same document as a whole friends reply, when it is one.
        social.updateFriendShoptshots(object);
    }
    for (const auto& s : social.getRandomSnapshots())
        if (!s->profile) std::abort();

    // The cache file as another build may have left it.
    engine::Files::instance().writeInPlace(SocialInfo::cachePath(), JsonLoader::encipher(bytes, kit::fileKey()));
    social.initFriendsSnapshotsWithLocal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    readSnapshots(std::string(reinterpret_cast<const char*>(data), size));
    memory().restoreBase();
    return 0;
}
