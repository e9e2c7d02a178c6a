#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/JavaPeer.h"
#include "engine/Node.h"
#include "engine/TestHooks.h"

// A fresh engine whose search paths read a private folder first and then the project's packaged
// pictures and layouts, a 1080 x 1920 window, a ticking timer service and an in-process Java side.
// The framework's singletons are let go around every test.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the private folder, making folders on the way.
    void put(const std::string& name, const std::string& content) const;
    void putPng(const std::string& name, unsigned w, unsigned h) const;
    // The search paths without the project's data: only the private folder.
    void privateOnly() const;

    static void frames(int n) { engine::test::runFrames(n); }
    static void seconds(double s) { engine::test::runFor(s); }

    std::string root;
    std::shared_ptr<engine::InProcessJavaPeer> java;
    std::uint64_t expectedErrors = 0;
};

// Where the project's resources live in the source tree.
std::string dataDir();
