#include "kit/periphery/ZipFileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include "kit/periphery/FileUtilsExt.h"

namespace {

constexpr size_t kNameBufferSize = 512;
constexpr size_t kReadChunk = 8192;
constexpr size_t kStreamStep = 16384;

bool isSafeEntryName(const char* name, uLong nameLength)
{
    if (nameLength == 0 || nameLength >= kNameBufferSize)
        return false;
    if (std::strlen(name) != nameLength)
        return false;   // a NUL inside the name
    if (name[0] == '/')
        return false;
    const std::string text(name, nameLength);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// No part of the entry's path below the destination may be a symbolic link.
bool hasLinkBelow(const std::string& destination, const std::string& name)
{
    size_t pos = 0;
    while (pos < name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos)
            end = name.size();
        const std::string prefix = destination + name.substr(0, end);
        struct stat info;
        if (::lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return true;
        pos = end + 1;
    }
    return false;
}

FILE* openTargetNoFollow(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
}

bool unpackCurrentFile(unzFile archive, const std::string& target)
{
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    FILE* out = openTargetNoFollow(target);
    if (!out) {
        unzCloseCurrentFile(archive);
        return false;
    }
    bool ok = true;
    char buffer[kReadChunk];
    for (;;) {
        const int read = unzReadCurrentFile(archive, buffer, sizeof buffer);
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        if (std::fwrite(buffer, 1, static_cast<size_t>(read), out) != static_cast<size_t>(read)) {
            ok = false;
            break;
        }
    }
    if (std::fclose(out) != 0)
        ok = false;
    // A bad CRC shows up here, once the whole entry was read.
    if (unzCloseCurrentFile(archive) != UNZ_OK)
        ok = false;
    return ok;
}

// The end record alone, with no entries before it: minizip finds no archive in it, yet it is
// the archive that holds nothing.
bool isEmptyArchive(const std::string& path)
{
    constexpr size_t kEndRecord = 22;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char bytes[kEndRecord + 1];
    const size_t read = std::fread(bytes, 1, sizeof bytes, file);
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fclose(file);
    if (read < kEndRecord || std::memcmp(bytes, "PK\x05\x06", 4) != 0)
        return false;
    for (size_t i = 4; i < 20; ++i)
        if (bytes[i] != 0)
            return false;   // disks, entry counts, central folder size and offset are all 0
    const long comment = bytes[20] | (bytes[21] << 8);
    return size == static_cast<long>(kEndRecord) + comment;
}

} // namespace

bool ZipFileUtils::createDirectory(const char* path)
{
    QD::FileUtilsExt::getInstance()->createDir(path ? path : "");
    return true;
}

bool ZipFileUtils::uncompressZipFile(const std::string& archivePath, const std::string& destination)
{
    unzFile archive = unzOpen64(archivePath.c_str());
    if (!archive)
        return isEmptyArchive(archivePath);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        unzClose(archive);
        return false;
    }
    bool ok = true;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) {
            ok = false;
            break;
        }
        char name[kNameBufferSize] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || !isSafeEntryName(name, info.size_filename) || hasLinkBelow(destination, name)) {
            ok = false;
            break;
        }
        const std::string target = destination + name;
        if (target.back() == '/') {
            createDirectory(target.c_str());
        } else if (!unpackCurrentFile(archive, target)) {
            ok = false;
            break;
        }
    }
    unzClose(archive);
    return ok;
}

bool ZipFileUtils::deflateData(int level, const unsigned char* input, int inputLength, std::string& output)
{
    output.clear();
    if (inputLength < 0 || (inputLength > 0 && !input))
        return false;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    unsigned char step[kStreamStep];
    int result = Z_OK;
    do {
        stream.next_out = step;
        stream.avail_out = sizeof step;
        result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            output.clear();
            return false;
        }
        output.append(reinterpret_cast<const char*>(step), sizeof step - stream.avail_out);
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    return true;
}

bool ZipFileUtils::inflateData(const unsigned char* input, int inputLength, std::string& output)
{
    output.clear();
    if (inputLength < 0 || (inputLength > 0 && !input))
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    unsigned char step[kStreamStep];
    for (;;) {
        stream.next_out = step;
        stream.avail_out = sizeof step;
        const int result = inflate(&stream, Z_FINISH);
        output.append(reinterpret_cast<const char*>(step), sizeof step - stream.avail_out);
        if (result == Z_STREAM_END)
            break;
        // Z_BUF_ERROR with room left means the input ran out before the stream's end.
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_out == 0)) {
            inflateEnd(&stream);
            output.clear();
            return false;
        }
    }
    inflateEnd(&stream);
    return true;
}
