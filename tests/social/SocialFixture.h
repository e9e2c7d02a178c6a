#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "social/SocialInfo.h"
#include "social/SocialRegistry.h"
#include "tests/common/TestFolders.h"
#include "tests/tower/GameData.h"

namespace socialtest {

// A snapshot as another player's game uploads it.
inline std::string snapshotText(int uid, int score, const std::string& extra = "") {
    return R"({"uid":)" + std::to_string(uid) + R"(,"score":)" + std::to_string(score) +
           R"(,"residentCount":2,"profile":{"cfgId":10001,"name":"P)" + std::to_string(uid) +
           R"(","decorations":{"0":101}})" + extra + "}";
}

inline rapidjson::Document textArray(const std::vector<std::string>& texts) {
    rapidjson::Document doc(rapidjson::kArrayType);
    for (const auto& t : texts) doc.PushBack(rapidjson::Value(t.c_str(), doc.GetAllocator()), doc.GetAllocator());
    return doc;
}

inline std::vector<int> uids(const SocialInfo::Snapshots& list) {
    std::vector<int> out;
    for (const auto& s : list) out.push_back(s->uid);
    return out;
}

}  // namespace socialtest

// The data set's tables, a writable folder of the test's own and fresh settings.
class SocialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        gamedata::load();
        gamedata::resetWorld();
        clock_ = std::make_shared<engine::ManualClock>(kStart * 1000);
        engine::Clock::install(clock_);
        dir = testfolders::use("wareloft-social");
        engine::Files::instance().setSearchPaths({(dir / "writable").string() + "/"});
        engine::Settings::instance().restart();
        engine::Settings::instance().remove("FriendReward");
        registerSocial();
        Models::isVisiting = false;
        Models::isFriend = 0;
    }
    void TearDown() override {
        Models::clear();
        Models::isVisiting = false;
        Models::isFriend = 0;
        gamedata::resetWorld();
        engine::Files::instance().reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string writable(const std::string& name) const { return (dir / "writable" / name).string(); }

    static constexpr int64_t kStart = 1'700'000'000;
    engine::ManualClock& clock() { return *clock_; }

    std::shared_ptr<engine::ManualClock> clock_;
    std::filesystem::path dir;
};
