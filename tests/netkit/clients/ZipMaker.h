#pragma once

#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace netkit_test {

// A zip archive of the given entries (a name ending in '/' is a folder), its entries stored
// uncompressed so that tests can find and spoil their bytes.
inline std::string makeZip(const std::string& scratchPath, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zf = zipOpen64(scratchPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return {};
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        if (!content.empty()) zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    std::ifstream in(scratchPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(scratchPath.c_str());
    return bytes;
}

}  // namespace netkit_test
