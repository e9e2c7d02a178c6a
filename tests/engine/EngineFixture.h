#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Files.h"
#include "engine/TestHooks.h"
#include "tests/common/TestFolders.h"

// A case's words as a test name ("centre anchor" -> "centre_anchor"): letters, digits, underscores.
inline std::string testName(const char* what) {
    std::string out = what;
    for (char& ch : out)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return out;
}

// A fresh engine per test; a test that provokes engine errors says how many it expects.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine::test::resetEngine(); }
    void TearDown() override {
        EXPECT_EQ(engine::test::engineErrors(), expectedErrors) << "unexpected engine errors";
        engine::test::resetEngine();
    }
    std::uint64_t expectedErrors = 0;
};

// Adds a private writable folder and resource root, removed afterwards.
class FilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto made = testfolders::make("wareloft-engine");
        ASSERT_FALSE(made.empty());
        dir = made.string();
        res = dir + "/res/";
        writable = dir + "/writable/";
        std::filesystem::create_directories(res);
        std::filesystem::create_directories(writable);
        auto& files = engine::Files::instance();
        savedRoot = files.resourceRoot();
        savedWritable = files.writablePath();
        files.setResourceRoot(res);
        files.setWritablePath(writable);
        files.setSearchPaths({""});
    }
    void TearDown() override {
        auto& files = engine::Files::instance();
        files.setResourceRoot(savedRoot);
        files.setWritablePath(savedWritable);
        testfolders::remove(dir);
        EngineTest::TearDown();
    }
    // Writes a plain file for a test to find, making folders on the way.
    static void put(const std::string& path, const std::string& text);
    static std::string slurp(const std::string& path);

    std::string dir, res, writable, savedRoot, savedWritable;
};
