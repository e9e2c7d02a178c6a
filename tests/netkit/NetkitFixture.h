/*
 * Gives each netkit test a reset client and a temporary folder of its own, and records what the
 * client's call-backs deliver. A test can load a server table with initWith(), send with a
 * call-back made by Replies, and run frames through pumpUntilReplies() until enough replies are
 * in. The client and its helpers are process-wide singletons, so SetUp() clears what an earlier
 * test left in them.
 */
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/HttpClient.h"
#include "engine/MainThread.h"
#include "engine/TestHooks.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/PlatFormInfo.h"
#include "engine/JavaPeer.h"
#include "kit/UserCenter.h"
#include "netkit/WeakClient.h"
#include "tests/common/TestFolders.h"

namespace netkit_test {

// What one call-back received.
struct Reply {
    std::string name;
    int code = 0;
    bool hasDocument = false;
    std::string json;
    bool onMain = false;
    bool inFrame = false;
};

// Collects replies in order of arrival. The call-backs hold a pointer to this object, so it must
// stay in place and outlive the requests that use them.
class Replies {
public:
    WeakClient::Callback callback(std::string name) {
        return [this, name](int code, rapidjson::Document* doc) {
            Reply r;
            r.name = name;
            r.code = code;
            r.hasDocument = doc != nullptr;
            // Turned into text during the call, so the record doesn't depend on the document
            // afterwards.
            if (doc) r.json = JsonLoader::jsonToStr(*doc);
            r.onMain = engine::MainThread::isMainThread();
            r.inFrame = engine::Director::instance().inFrame();
            list.push_back(std::move(r));
        };
    }
    // Gives the first reply of that name, or null. The pointer goes into the list, so a later
    // reply can invalidate it.
    const Reply* find(const std::string& name) const {
        for (const auto& r : list) {
            if (r.name == name) return &r;
        }
        return nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r.name);
        return out;
    }
    std::vector<Reply> list;
};

// A fresh request client for each test: signed out, no servers, no version source, channel "dev".
class NetkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        static std::atomic<int> counter{0};
        // The process id separates parallel test processes and the counter separates tests within
        // one: the first test of process 4321 gets "wareloft-netkit-4321-0".
        dir_ = std::filesystem::temp_directory_path() /
               ("wareloft-netkit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        client()->signOut(nullptr);
        client()->clearServerTable();
        WeakClient::setVersionSource(nullptr);
        UserCenterJavaStdImpl::resetInstance();
        engine::JavaPeer::install(nullptr);
        QD::MarketChannelConfMgr::getInstance()->clear();
        PlatFormInfo::getInstance()->clear();
    }
    void TearDown() override {
        // The client is reset and its transfers drained before the folder goes.
        client()->reset();
        EXPECT_TRUE(drainHttp());
        engine::test::runFrames(1);
        testfolders::remove(dir_);
    }

    static WeakClient* client() { return WeakClient::getInstance(); }

    // Writes the enciphered server table and initialises the client from it.
    void initWith(const std::vector<std::pair<std::string, std::vector<std::string>>>& servers) {
        rapidjson::Document doc(rapidjson::kObjectType);
        auto& a = doc.GetAllocator();
        rapidjson::Value release(rapidjson::kObjectType);
        for (const auto& [url, modules] : servers) {
            rapidjson::Value list(rapidjson::kArrayType);
            for (const auto& m : modules) list.PushBack(rapidjson::Value(m.c_str(), a), a);
            release.AddMember(rapidjson::Value(url.c_str(), a), list, a);
        }
        doc.AddMember("release", release, a);
        std::string path = (dir_ / "config_service.json").string();
        bool written = false;
        JsonLoader::store(doc, path, &written);
        ASSERT_TRUE(written);
        ASSERT_EQ(client()->init(path), 0);
    }

    // Here n is the total in the list, earlier replies included, not the number of new ones.
    static bool pumpUntilReplies(const Replies& replies, std::size_t n, double seconds = 10) {
        return engine::test::pumpUntil([&] { return replies.list.size() >= n; }, seconds);
    }

    static rapidjson::Document empty() { return rapidjson::Document(rapidjson::kObjectType); }

    std::filesystem::path dir_;
};

}  // namespace netkit_test
