#pragma once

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
    void SetUp() override
    {
        engine::test::resetEngine();
        NativeInvoker::getInstance()->reset();
        PlatFormInfo::getInstance()->clear();
        QD::MarketChannelConfMgr::getInstance()->clear();
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("wareloft-kit-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "writable");
        std::filesystem::create_directories(dir / "res");
        auto& files = engine::Files::instance();
        files.setResourceRoot((dir / "res").string());
        files.setWritablePath((dir / "writable").string());
        files.setSearchPaths({files.writablePath() + "updateRes/", ""});
    }

    void TearDown() override
    {
        engine::JavaPeer::install(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string writable(const std::string& name) const { return (dir / "writable" / name).string(); }

    std::filesystem::path dir;
    std::shared_ptr<engine::InProcessJavaPeer> java;
};
