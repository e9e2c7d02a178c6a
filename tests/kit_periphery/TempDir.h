/*
 * Gives a test its own scratch folder under the system temp directory, with helpers that write and
 * read whole files as raw bytes. Paths built from it are good only while the object lives.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/common/TestFolders.h"

// A fresh folder per test, removed afterwards (links inside are removed, not followed).
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter keeps
        // folders within one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("wareloft_kit_periphery_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { testfolders::remove(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // With a trailing '/'.
    std::string str() const { return path_.string() + "/"; }
    std::string operator/(const std::string& name) const { return str() + name; }

    static void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, just like an empty file.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};
