/*
 * Gives each test a known start by clearing the process-wide singletons, which would otherwise
 * carry values from one test to the next. SetUp then installs a Java peer that the test can
 * question and prepares the folders; TearDown takes both away again.
 */
#pragma once

#include "tests/common/TestFolders.h"

#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/PlatFormInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// A fresh engine, bridge and platform tables, an in-process Java side, and a scratch folder that
// serves as the writable folder.
class KitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        NativeInvoker::getInstance()->reset();
        PlatFormInfo::getInstance()->clear();
        QD::MarketChannelConfMgr::getInstance()->clear();
        // The fixture keeps its own reference, so a test can read the messages the installed peer
        // received.
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);

        dir = testfolders::use("wareloft-kit");
        auto& files = engine::Files::instance();
        // The updateRes folder is listed ahead of the empty prefix, and the writable path is read
        // only after the scratch folder is in use.
        files.setSearchPaths({files.writablePath() + "updateRes/", ""});
    }

    void TearDown() override {
        engine::JavaPeer::install(nullptr);
        testfolders::remove(dir);
    }

    // Both helpers only join names and create nothing: "a" gives dir/a here and dir/writable/a
    // below.
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string writable(const std::string& name) const { return (dir / "writable" / name).string(); }

    std::filesystem::path dir;
    std::shared_ptr<engine::InProcessJavaPeer> java;
};
