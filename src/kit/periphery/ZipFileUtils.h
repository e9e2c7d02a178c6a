#pragma once

#include <string>

class ZipFileUtils {
public:
    ZipFileUtils() = delete;

    // Makes the folder and its missing parents; always true.
    static bool createDirectory(const char* path);

    // Unpacks every entry of the archive under destination (given with its trailing '/').
    // Archives come from downloads: an entry named absolutely, with a ".." segment, empty,
    // 512 bytes or longer or holding a NUL is refused, and no symbolic link under the
    // destination is followed. A file entry's folder must exist or come earlier in the
    // archive. False at the first failure; files written before it stay. The archive, and each
    // entry before it is written, are held whole in memory, and both go through the engine's
    // files (so a stand-in layer serves them too).
    static bool uncompressZipFile(const std::string& archivePath, const std::string& destination);

    // A zlib stream (RFC 1950) of the input at zlib's level.
    static bool deflateData(int level, const unsigned char* input, int inputLength, std::string& output);
    // True only when the stream really ends; a truncated or corrupt stream is false.
    static bool inflateData(const unsigned char* input, int inputLength, std::string& output);
};
