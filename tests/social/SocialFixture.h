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
#include "mining/MinerInfo.h"
#include "mining/MiningInfo.h"
#include "player/Models.h"
#include "progress/AchievementInfo.h"
#include "progress/AchievementStatus.h"
#include "social/SocialInfo.h"
#include "social/SocialRegistry.h"
#include "tests/common/Fakes.h"
#include "tests/common/OwnedControllers.h"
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

// The mining model, built as the game builds it when the pit opens; closePit takes it away again.
inline void openPit() {
    Models::registerMember<MiningInfo>(
        "mining", Models::mining,
        [](const rapidjson::Value*) {
        auto model = std::make_unique<MiningInfo>();
        model->initWithConfigure();
        return model.release();
        },
        /*whenAbsent*/ false);
    Models::generateMining();
}
inline void closePit() { Models::unregisterMember("mining"); }

// The uids of the friends' miners the pit offers, its own default miner left out.
inline std::vector<int> friendMiners() {
    std::vector<int> out;
    if (!Models::mining) return out;
    for (const MinerInfo* miner : Models::mining->getFriendsMiners())
        if (miner != Models::mining->getDefaultMiner()) out.push_back(miner->uid);
    return out;
}

// The achievements model, read from the save as the game reads it; dropAchievements takes it away.
inline void keepAchievements() {
    Models::registerMember<AchievementInfo>("achievement", Models::achievements, [](const rapidjson::Value* v) {
        auto model = std::make_unique<AchievementInfo>();
        if (v) model->initWithJson(*v);
        else model->initWithConfigure();
        return model.release();
    });
}
inline void dropAchievements() { Models::unregisterMember("achievement"); }

// How far the achievements that count friends have got: the highest progress among them.
inline int friendsCounted() {
    int most = 0;
    if (!Models::achievements) return most;
    for (const auto& [id, record] : Models::achievements->getRecords()) {
        const auto& conditions = record.cfg->condition;
        for (std::size_t i = 0; i < conditions.size() && i < record.getValues().size(); ++i)
            if (conditions[i]->type == AchievementEventType_Friends) most = std::max(most, record.getValues()[i]);
    }
    return most;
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
        Models::isFriend = FriendState_None;
    }
    void TearDown() override {
        controllers.clear();
        fakes.clear();
        Models::clear();
        Models::isVisiting = false;
        Models::isFriend = FriendState_None;
        gamedata::resetWorld();
        engine::Files::instance().reset();
        testfolders::remove(dir);
        engine::test::resetEngine();
    }
    std::string writable(const std::string& name) const { return (dir / "writable" / name).string(); }

    static constexpr int64_t kStart = 1'700'000'000;
    engine::ManualClock& clock() { return *clock_; }

    std::shared_ptr<engine::ManualClock> clock_;
    std::filesystem::path dir;
    OwnedControllers controllers;
    Fakes fakes;
};
