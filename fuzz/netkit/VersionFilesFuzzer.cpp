// The packaged "version.json" and "buildv" beside the stored version of the last update: the local
// version is the newer of the two, the packaged one stored when it is taken, the build the number
// "buildv" holds. The input: a byte of flags (bit 0 version.json is there, bit 1 buildv is, bit 2
// a version is stored, its two numbers in the next 8 bytes), then version.json's text and, after
// the first NUL, buildv's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "fuzz/common/FuzzFiles.h"
#include "kit/periphery/CommonUtils.h"
#include "netkit/VersionManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzfiles::setUp();
    if (size < 1) return 0;
    const unsigned flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    auto& settings = engine::Settings::instance();
    Version stored{-1, -1};
    if (flags & 4) {
        if (rest.size() < 8) return 0;
        std::memcpy(&stored.app, rest.data(), 4);
        std::memcpy(&stored.res, rest.data() + 4, 4);
        rest.remove_prefix(8);
        settings.setInt("appVersion", stored.app);
        settings.setInt("resVersion", stored.res);
    }
    const auto nul = rest.find('\0');
    const std::string_view version = rest.substr(0, nul);
    const std::string_view build = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    if (flags & 1) fuzzfiles::putResource("version.json", version);
    if (flags & 2) fuzzfiles::putResource("buildv", build);

    auto* manager = VersionManager::getInstance();
    manager->init("version.json");
    const Version packaged = (flags & 1) ? manager->readVersionFile(manager->getRawVersionFilePath()) : Version{};
    const Version& local = manager->getVersion();
    if (manager->isRawTaken()) {
        if (!(local == packaged) || !(packaged > stored)) std::abort();
        if (!(manager->readUpVersion() == packaged)) std::abort();
    } else if (!(local == stored) || packaged > stored) {
        std::abort();
    }
    const int wantBuild = (flags & 2) ? QD::CommonUtils::strToInt(std::string(build)) : -1;
    if (manager->getBuild() != wantBuild) std::abort();

    engine::test::resetEngineKeepingSeams();
    fuzzfiles::clear();
    return 0;
}
