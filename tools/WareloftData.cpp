// wareloft-data encipher IN.json OUT | decipher IN [OUT] [--key KEY]
// Reads and writes through the kit's JsonLoader, so what it writes is exactly what the game reads.
#include "kit/JsonLoader.h"
#include "kit/FileKey.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The usage goes where it was asked for: standard output for --help, standard error after a mistake.
int usage(std::ostream& os, int status) {
    os << "usage: wareloft-data encipher IN.json OUT [--key KEY]\n"
          "       wareloft-data decipher IN [OUT] [--key KEY]\n"
          "  encipher  writes the compact JSON of IN.json as an enciphered file\n"
          "  decipher  writes the JSON text of an enciphered file (standard output without OUT)\n"
          "  --key     another 16-character file key instead of the build's\n";
    return status;
}

// The file's bytes, or why they cannot be had. A folder opens as a stream but throws at its first
// read, so it is refused before; a read that fails midway is refused too, never taken as the end.
std::optional<std::string> readFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        why = "it is a folder";
        return std::nullopt;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        why = std::strerror(error);
        return std::nullopt;
    }
    return bytes;
}

// The engine's file utilities take absolute, normalised paths.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return absolute.lexically_normal().string();
}

int encipher(const std::string& in, const std::string& out, const std::string& key) {
    std::string why;
    auto text = readFile(in, why);
    if (!text) {
        std::cerr << "wareloft-data: cannot read " << in << ": " << why << "\n";
        return 1;
    }
    rapidjson::Document doc;
    if (!JsonLoader::parseText(doc, *text)) {
        std::cerr << "wareloft-data: " << in << " is not one JSON value\n";
        return 1;
    }
    if (JsonLoader::jsonToStr(doc).size() >= JsonLoader::kMaxFileBytes) {
        std::cerr << "wareloft-data: " << in << " is over the 8 MiB limit of an enciphered file\n";
        return 1;
    }
    bool written = false;
    JsonLoader::storeWithKey(doc, absolutePath(out), key, &written);
    if (!written) {
        std::cerr << "wareloft-data: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

int decipher(const std::string& in, const std::optional<std::string>& out, const std::string& key) {
    std::string why;
    auto bytes = readFile(in, why);
    if (!bytes) {
        std::cerr << "wareloft-data: cannot read " << in << ": " << why << "\n";
        return 1;
    }
    auto text = JsonLoader::decipher(*bytes, key);
    rapidjson::Document doc;
    if (!text || !JsonLoader::parseText(doc, *text)) {
        std::cerr << "wareloft-data: " << in << " does not decipher to JSON (wrong key or not an enciphered file)\n";
        return 1;
    }
    if (!out) {
        std::cout << *text << "\n";
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream file(*out, std::ios::binary | std::ios::trunc);
    file << *text;
    file.close();
    if (!file) {
        std::cerr << "wareloft-data: cannot write " << *out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string key(kit::kFileKey, kit::kFileKeyBytes);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key") {
            if (i + 1 >= argc) return usage(std::cerr, 2);
            key = argv[++i];
            if (key.size() != 16) {
                std::cerr << "wareloft-data: a file key is 16 bytes, the one given has " << key.size() << "\n";
                return 2;
            }
        } else if (arg == "-h" || arg == "--help") {
            return usage(std::cout, 0);
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() == 3 && args[0] == "encipher") return encipher(args[1], args[2], key);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "decipher") {
        return decipher(args[1], args.size() == 3 ? std::optional<std::string>(args[2]) : std::nullopt, key);
    }
    return usage(std::cerr, 2);
}
