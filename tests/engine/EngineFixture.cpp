/*
 * Writes and reads whole test files in binary, so text comes back byte for byte.
 */
#include "EngineFixture.h"

#include <fstream>
#include <sstream>

void FilesTest::put(const std::string& path, const std::string& text) {
    // An ofstream creates no directories itself.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string FilesTest::slurp(const std::string& path) {
    // A file that cannot be opened yields "".
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
