#pragma once

#include "tests/common/TestFolders.h"

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/AdsHelper.h"
#include "kit/ComponentManager.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "kit/TestHooks.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/UserCenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh engine, bridge and kit components, an in-process Java side, a resource root and a
// writable folder of the test's own.
class StartupFixture : public ::testing::Test {
protected:
    using Kind = engine::InProcessJavaPeer::Kind;

    void SetUp() override {
        engine::test::resetEngine();
        kit::test::resetKit();
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);

        dir = testfolders::use("wareloft-startup");
        auto& files = engine::Files::instance();
        files.setSearchPaths({""});
    }

    void TearDown() override {
        engine::JavaPeer::install(nullptr);
        testfolders::remove(dir);
        engine::test::resetEngine();
    }

    // A picture of that size: only its header is read.
    void writePng(const std::string& name, std::uint32_t w, std::uint32_t h) {
        const auto path = dir / "res" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        const unsigned char sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        out.write(reinterpret_cast<const char*>(sig), sizeof sig);
        auto be = [&](std::uint32_t v) {
            const char b[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
            out.write(b, 4);
        };
        be(w);
        be(h);
        const char rest[] = {8, 6, 0, 0, 0, 0, 0, 0, 0};
        out.write(rest, sizeof rest);
    }

    // A message from Java, delivered as on the main thread.
    void fromJava(const std::string& event, const std::string& data, int invokeId = 0) {
        NativeInvoker::getInstance()->handleJavaMessage(R"({"eventName":")" + event + R"(","state":0,"data":)" + data +
                                                        R"(,"invokeId":)" + std::to_string(invokeId) + "}");
    }

    // Java's answer to an asynchronous call of ours.
    void answer(const std::string& event, int invokeId, const std::string& data) {
        NativeInvoker::getInstance()->handleJavaAnswer(R"({"eventName":")" + event + R"(","state":0,"data":)" + data +
                                                       R"(,"invokeId":)" + std::to_string(invokeId) + "}");
    }

    // The event names of what crossed to Java, of one kind, in order.
    std::vector<std::string> sentNames(Kind kind) const {
        std::vector<std::string> names;
        for (const std::string& text : java->texts(kind)) {
            auto doc = JsonLoader::stringToJson(text);
            names.push_back(doc ? JsonUtils::getString(*doc, "eventName", "") : "<bad>");
        }
        return names;
    }

    // The data of the last message of that name that crossed to Java, or "" when none did.
    std::string sentData(Kind kind, const std::string& event) const {
        std::string found;
        for (const std::string& text : java->texts(kind)) {
            auto doc = JsonLoader::stringToJson(text);
            if (doc && JsonUtils::getString(*doc, "eventName", "") == event) {
                const rapidjson::Value* data = JsonUtils::findMember(*doc, "data");
                found = data ? JsonLoader::jsonToStr(*data) : "";
            }
        }
        return found;
    }

    int sentInvokeId(Kind kind, const std::string& event) const {
        int id = -100;
        for (const std::string& text : java->texts(kind)) {
            auto doc = JsonLoader::stringToJson(text);
            if (doc && JsonUtils::getString(*doc, "eventName", "") == event)
                id = JsonUtils::getInt(*doc, "invokeId", -100);
        }
        return id;
    }

    std::filesystem::path dir;
    std::shared_ptr<engine::InProcessJavaPeer> java;
};
