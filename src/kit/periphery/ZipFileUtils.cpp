/*
 * Unpacks zip archives with minizip and packs or unpacks single zlib streams in memory. An archive
 * is first read whole into a string, and minizip then reads it through a set of callbacks that
 * share one read position. For each entry the name is checked, then the path below the
 * destination, and only then is a folder made or a file written. The two stream functions stand
 * apart from this and collect their output in fixed-size steps.
 */
#include "kit/periphery/ZipFileUtils.h"

#include <cstring>
#include <unzip.h>
#include <zlib.h>

#include "engine/Files.h"

namespace {

constexpr size_t kNameBufferSize = 512;
constexpr size_t kReadChunk = 8192;
constexpr size_t kStreamStep = 16384;

// Splits the name at '/' and compares whole segments, so "a/../b" is refused while "a..b" passes.
// The length test must come first: minizip does not terminate a name that fills the buffer, and
// strlen would run past it.
bool isSafeEntryName(const char* name, uLong nameLength) {
    if (nameLength == 0 || nameLength >= kNameBufferSize) return false;
    if (std::strlen(name) != nameLength) return false;  // a NUL inside the name
    if (name[0] == '/') return false;
    const std::string text(name, nameLength);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// No part of the entry's path below the destination may be a symbolic link.
bool hasLinkBelow(const std::string& destination, const std::string& name) {
    // Tests each prefix in turn: for "a/b/c.txt" that is "a", "a/b" and then the file itself.
    engine::FileLayer& files = engine::Files::instance().layer();
    size_t pos = 0;
    while (pos < name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        if (files.status(destination + name.substr(0, end), false).kind == engine::FileStatus::Kind::Link) return true;
        pos = end + 1;
    }
    return false;
}

// The archive read whole through the engine's files, served to minizip from memory.
struct ArchiveBytes {
    std::string bytes;
    // Stays between 0 and bytes.size(); the read and seek callbacks both rely on it.
    ZPOS64_T at = 0;
};

// The opaque pointer, an ArchiveBytes, becomes the stream handed to the other callbacks; the path
// is ignored.
voidpf ZCALLBACK openArchive(voidpf opaque, const void*, int mode) {
    return (mode & ZLIB_FILEFUNC_MODE_READ) ? opaque : nullptr;
}

uLong ZCALLBACK readArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* archive = static_cast<ArchiveBytes*>(stream);
    // Would wrap to a huge count if the position were ever past the end.
    const ZPOS64_T left = archive->bytes.size() - archive->at;
    const uLong n = static_cast<uLong>(size < left ? size : left);
    std::memcpy(buffer, archive->bytes.data() + archive->at, n);
    archive->at += n;
    return n;
}

uLong ZCALLBACK writeArchive(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellArchive(voidpf, voidpf stream) { return static_cast<ArchiveBytes*>(stream)->at; }

long ZCALLBACK seekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* archive = static_cast<ArchiveBytes*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = archive->at; break;
    case ZLIB_FILEFUNC_SEEK_END: base = archive->bytes.size(); break;
    default: return -1;
    }
    // Comparing with what is left avoids overflow in base + offset. With 100 bytes and the
    // position at 40, a relative seek of 60 lands on the end and 61 is refused, leaving the
    // position unchanged.
    if (offset > archive->bytes.size() - base) return -1;
    archive->at = base + offset;
    return 0;
}

// Nothing to free: the bytes belong to the caller of unzOpen2_64, which outlives the handle.
int ZCALLBACK closeArchive(voidpf, voidpf) { return 0; }

int ZCALLBACK archiveError(voidpf, voidpf) { return 0; }

// The entry's whole text, then written through the engine's files, which never write through a
// link at the target.
bool unpackCurrentFile(unzFile archive, const std::string& target) {
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;
    std::string bytes;
    bool ok = true;
    char buffer[kReadChunk];
    for (;;) {
        const int read = unzReadCurrentFile(archive, buffer, sizeof buffer);
        if (read < 0) {
            ok = false;
            break;
        }
        // Zero marks the end of the entry; negative values are errors and were handled above.
        if (read == 0) break;
        bytes.append(buffer, static_cast<size_t>(read));
    }
    // A bad CRC shows up here, once the whole entry was read.
    if (unzCloseCurrentFile(archive) != UNZ_OK) ok = false;
    std::string error;
    return engine::Files::instance().writeInPlace(target, bytes, &error) && ok;
}

// The end record alone, with no entries before it: minizip finds no archive in it, yet it is
// the archive that holds nothing.
bool isEmptyArchive(const std::string& bytes) {
    constexpr size_t kEndRecord = 22;
    if (bytes.size() < kEndRecord || std::memcmp(bytes.data(), "PK\x05\x06", 4) != 0) return false;
    for (size_t i = 4; i < 20; ++i)
        if (bytes[i] != 0) return false;  // disks, entry counts, central folder size and offset are all 0
    // The comment length is little-endian: bytes 3 and 1 give 3 + 256 = 259, so the file must be
    // exactly 281 bytes. The casts keep bytes above 0x7F from turning negative.
    const size_t comment = static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8);
    return bytes.size() == kEndRecord + comment;
}

}  // namespace

bool ZipFileUtils::createDirectory(const char* path) {
    if (path && *path) engine::Files::instance().createDirectory(path);
    return true;
}

bool ZipFileUtils::uncompressZipFile(const std::string& archivePath, const std::string& destination) {
    ArchiveBytes bytes;
    auto& files = engine::Files::instance();
    std::uint64_t size = 0;
    // The size itself is not used; the call serves to fail early when the archive cannot be found.
    if (!files.fileSize(archivePath, size)) return false;
    bytes.bytes = files.readText(archivePath);
    // The order of the fields is fixed by minizip. The last one points to the local bytes, so they
    // must live until unzClose.
    zlib_filefunc64_def io{openArchive, readArchive,  writeArchive, tellArchive,
                           seekArchive, closeArchive, archiveError, &bytes};
    unzFile archive = unzOpen2_64(archivePath.c_str(), &io);
    if (!archive) return isEmptyArchive(bytes.bytes);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        unzClose(archive);
        return false;
    }
    bool ok = true;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        // Opening already stands on the first entry, so three entries need only two moves.
        if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) {
            ok = false;
            break;
        }
        char name[kNameBufferSize] = {};
        unz_file_info64 info;
        // The order matters: the name is only used for the path check once isSafeEntryName has
        // found it terminated and of legal length.
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            !isSafeEntryName(name, info.size_filename) || hasLinkBelow(destination, name)) {
            ok = false;
            break;
        }
        const std::string target = destination + name;
        // A trailing '/' marks a folder entry, which has no content to unpack.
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

// The input must not point into output, which is cleared first. A null input is accepted with
// length 0 and still gives a valid, short stream.
bool ZipFileUtils::deflateData(int level, const unsigned char* input, int inputLength, std::string& output) {
    output.clear();
    if (inputLength < 0 || (inputLength > 0 && !input)) return false;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    unsigned char step[kStreamStep];
    int result = Z_OK;
    // All input is present from the start, hence Z_FINISH on each pass; the loop only drains the
    // output. A result of 20000 bytes takes two passes, 16384 and then 3616.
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

// Output is cleared first, so the input must not lie in it, and it is left empty on failure. Bytes
// after the end of the stream are ignored.
bool ZipFileUtils::inflateData(const unsigned char* input, int inputLength, std::string& output) {
    output.clear();
    if (inputLength < 0 || (inputLength > 0 && !input)) return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    unsigned char step[kStreamStep];
    for (;;) {
        stream.next_out = step;
        stream.avail_out = sizeof step;
        const int result = inflate(&stream, Z_FINISH);
        // Appended before the result is judged, because the last pass delivers data together with
        // Z_STREAM_END.
        output.append(reinterpret_cast<const char*>(step), sizeof step - stream.avail_out);
        if (result == Z_STREAM_END) break;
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
