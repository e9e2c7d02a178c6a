#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Files.h"

namespace testfolders {

// A fresh folder of the running test's own, named after it, with "writable/" and "res/" made the
// engine's writable folder and resource root. Search paths are left to the caller.
inline std::filesystem::path use(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() /
                     (prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "writable");
    std::filesystem::create_directories(dir / "res");
    auto& files = engine::Files::instance();
    files.setResourceRoot((dir / "res").string());
    files.setWritablePath((dir / "writable").string());
    return dir;
}

}  // namespace testfolders
