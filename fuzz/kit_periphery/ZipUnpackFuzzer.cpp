// Downloaded archives: unpacking may refuse anything, but must never crash or write outside the
// destination. The files are in memory; each input starts from the same empty destination and
// leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/MemoryFiles.h"
#include "kit/periphery/ZipFileUtils.h"

namespace {

const std::string kWritable = "/fuzz/writable/";
const std::string kArchive = kWritable + "input.zip";
const std::string kDestination = kWritable + "outside/a/b/dest/";

engine::MemoryFiles& memory() {
    static engine::MemoryFiles files;
    return files;
}

// What the memory holds before an input: the folders down to the destination.
const std::set<std::string>& base() {
    static const std::set<std::string> paths = [] {
        engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
        std::string error;
        if (!memory().createFolder(kDestination, error)) std::abort();
        memory().keepAsBase();
        engine::Files::instance().setLayer(&memory());
        engine::Files::instance().setWritablePath(kWritable);
        const auto held = memory().paths();
        return std::set<std::string>(held.begin(), held.end());
    }();
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::set<std::string>& before = base();
    if (!engine::Files::instance().writeInPlace(kArchive, {reinterpret_cast<const char*>(data), size})) std::abort();
    ZipFileUtils::uncompressZipFile(kArchive, kDestination);
    // Only the destination may have gained entries.
    for (const std::string& path : memory().paths())
        if (!before.count(path) && path != kArchive && path.compare(0, kDestination.size(), kDestination) != 0)
            std::abort();
    memory().restoreBase();
    return 0;
}
