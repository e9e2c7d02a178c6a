// Arbitrary bytes as the snapshot texts of a friends reply, as one added friend's object, and as
// the snapshot cache: other players' games write them, so nothing in them may crash this one.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "config/Configures.h"
#include "fuzz/common/GameData.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "social/SocialInfo.h"

namespace {

void setUp()
{
    fuzzdata::loadTables();
    char tmpl[] = "/tmp/wareloft-fuzz-social-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    engine::Files::instance().setWritablePath(std::string(tmpl) + "/");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    SocialInfo social;
    rapidjson::Document reply(rapidjson::kArrayType);
    reply.PushBack(rapidjson::Value(bytes.c_str(), static_cast<rapidjson::SizeType>(bytes.size()), reply.GetAllocator()),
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
    std::ofstream(SocialInfo::cachePath(), std::ios::binary | std::ios::trunc)
        << JsonLoader::encipher(bytes, {kit::kFileKey, kit::kFileKeyBytes});
    social.initFriendsSnapshotsWithLocal();
    return 0;
}
