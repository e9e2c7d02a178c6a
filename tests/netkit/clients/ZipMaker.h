#pragma once

#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace netkit_test {

// SHA-256 in lower-case hex, as a package record announces it.
inline std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) text += {hex[digest[i] >> 4], hex[digest[i] & 0x0F]};
    return text;
}

// A zip archive of the given entries (a name ending in '/' is a folder), its entries stored
// uncompressed so that tests can find and spoil their bytes.
inline std::string makeZip(const std::string& scratchPath,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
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
