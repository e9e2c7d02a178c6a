// Downloaded archives: unpacking may refuse anything, but must never crash or write outside the
// destination.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "kit/periphery/FileUtilsExt.h"
#include "kit/periphery/ZipFileUtils.h"

namespace {

const std::string& workDir()
{
    static const std::string dir = [] {
        const std::string path = std::filesystem::temp_directory_path().string() + "/wareloft_fuzz_zip_" + std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = workDir() + "/input.zip";
    const std::string outside = workDir() + "/outside/";
    const std::string destination = outside + "a/b/dest/";
    QD::FileUtilsExt* files = QD::FileUtilsExt::getInstance();
    files->removeDir(outside);
    files->createDir(destination);

    FILE* file = std::fopen(archive.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ZipFileUtils::uncompressZipFile(archive, destination);

    // Only the destination may have gained entries.
    for (const FileInfo& entry : files->getFileList(outside))
        if (entry.path.compare(0, destination.size(), destination) != 0)
            std::abort();
    files->removeDir(outside);
    return 0;
}
