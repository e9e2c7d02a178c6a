#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "engine/Files.h"

namespace testfolders {

// The running test's name as one file name: a parameterised test's "Prefix/Suite" and "Name/0"
// would otherwise make folders below folders, and only the last one would be removed.
inline std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "no-test";
    for (char& c : name) c = c == '/' ? '-' : c;
    return name;
}

// A new empty folder of its own under the temporary folder ($TMPDIR, else /tmp), "PREFIX-XXXXXX".
inline std::filesystem::path make(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder like " << pattern;
        return {};
    }
    return pattern;
}

// A test's folder goes in its teardown, a failed test's too, unless WARELOFT_KEEP_TEST_FOLDERS is
// set to anything but "" or "0": then it stays, and the test's output says where.
inline void remove(const std::filesystem::path& dir) {
    if (dir.empty()) return;
    const char* keep = std::getenv("WARELOFT_KEEP_TEST_FOLDERS");
    if (keep && *keep && std::string(keep) != "0") {
        std::cout << "kept " << dir.string() << "\n";
        return;
    }
    if (::testing::Test::HasFailure())
        std::cout << "removing " << dir.string() << "; WARELOFT_KEEP_TEST_FOLDERS=1 keeps it\n";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A test body's own folder, removed as remove() does when it goes out of scope: also when a failed
// assertion leaves the body early.
struct ScopedFolder {
    explicit ScopedFolder(std::filesystem::path folder) : path(std::move(folder)) {}
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;
    ~ScopedFolder() { testfolders::remove(path); }
    std::filesystem::path path;
};

// A fresh folder of the running test's own, named after it, with "writable/" and "res/" made the
// engine's writable folder and resource root. Search paths are left to the caller.
inline std::filesystem::path use(const std::string& prefix) {
    const auto dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + testName());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "writable");
    std::filesystem::create_directories(dir / "res");
    auto& files = engine::Files::instance();
    files.setResourceRoot((dir / "res").string());
    files.setWritablePath((dir / "writable").string());
    return dir;
}

}  // namespace testfolders
