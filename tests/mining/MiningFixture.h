#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "mining/MiningInfo.h"
#include "mining/MiningRegistry.h"
#include "mining/MiningServices.h"
#include "mining/MiningStatus.h"
#include "mining/MiningToolkitInfo.h"
#include "tests/player/PlayerFixture.h"

namespace miningtest {

// The default miner from the plain data set.
inline void useDataSetDefaultMiner() {
    MiningInfo::defaultMinerSource() = [](const std::string& name) {
        return gamedata::readJson(gamedata::dataDir() + name.substr(name.find_last_of('/') + 1));
    };
}

// A new pit and a toolkit at level 0, held by the registry's pointers.
inline void makeModels() {
    useDataSetDefaultMiner();
    Models::miningToolkit = new MiningToolkitInfo();
    Models::mining = new MiningInfo();
    Models::mining->initWithConfigure();
}

inline void dropModels() {
    delete Models::mining;
    Models::mining = nullptr;
    delete Models::miningToolkit;
    Models::miningToolkit = nullptr;
}

inline void script(std::vector<std::int64_t> values) {
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
}

inline void tick(float dt = 1.0f, int times = 1) {
    for (int i = 0; i < times; ++i) TimerManager::getInstance()->onTimer(dt);
}

inline void advanceClock(double seconds) {
    static_cast<engine::ManualClock&>(engine::Clock::instance()).advance(seconds);
}

inline std::int64_t now() { return engine::Clock::instance().nowMillis() / 1000; }

// A snapshot of another player with a resident of the data set as avatar.
inline std::unique_ptr<UserSnapshotInfo> snapshot(int uid, int deep = 0) {
    auto doc = gamedata::parse("{\"uid\":" + std::to_string(uid) + ",\"deep\":" + std::to_string(deep) +
                               ",\"score\":7,\"profile\":{\"cfgId\":20002,\"name\":\"Friend\"}}");
    auto snap = std::make_unique<UserSnapshotInfo>();
    snap->initWithJson(*doc);
    return snap;
}

// Saves and restores the tuning values a test changes.
struct CfgRestore {
    MiningCfg saved = *Configures::mining;
    SystemCfg* system = Configures::system;
    int autogold = system->autogold;
    int recover = system->miningManualSinewRecoverSec;
    int max = system->miningManualSinewMax;
    ~CfgRestore() {
        *Configures::mining = saved;
        system->autogold = autogold;
        system->miningManualSinewRecoverSec = recover;
        system->miningManualSinewMax = max;
    }
};

// Records what the posts of one code carried, read while they are posted.
template <typename T, typename Value>
struct DataLog {
    using Channel = NotificationImpl<T>;
    std::vector<Value> values;
    DataLog(T code, std::function<Value(const typename Channel::Payload&)> read) {
        NotificationManager::getInstance()->getImpl(code)->addObserver(
            code,
            [this, read](const T&, typename Channel::Sender, const typename Channel::Payload& data) {
            values.push_back(read(data));
            },
            this, nullptr, PRIORITY_NORMAL);
    }
    ~DataLog() { NotificationManager::getInstance()->removeObserverAll(this); }
};

inline int readInt(const MiningEvent& event) { return event.value.value_or(-1); }

// The game server's mining requests as a test answers them: a request nobody scripted goes unanswered.
class FakeMiningServices final : public MiningServices {
public:
    std::function<void(const std::function<void()>& done)> snapshot;
    std::function<void(int uid, int expireSeconds, const std::function<void(UserSnapshotInfo*)>& caught)> catching;
    std::function<void(int uid, const std::function<void()>& released)> releasing;

    void getFriendsMiningSnapshot(const std::function<void()>& done) override {
        if (snapshot) snapshot(done);
    }
    void catchMiner(int uid, int expireSeconds, const std::function<void(UserSnapshotInfo*)>& caught) override {
        if (catching) catching(uid, expireSeconds, caught);
    }
    void releaseMiner(int uid, const std::function<void()>& released) override {
        if (releasing) releasing(uid, released);
    }
};

// Installs a fake server for the scope of the returned guard; the fake stays reachable to script it.
inline std::pair<FakeMiningServices*, std::unique_ptr<MiningServicesPort::Scoped>> serveMining() {
    auto fake = std::make_unique<FakeMiningServices>();
    FakeMiningServices* raw = fake.get();
    return {raw, std::make_unique<MiningServicesPort::Scoped>(std::move(fake))};
}

}  // namespace miningtest

// The new-game save's models with a new pit.
class MiningFixture : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        miningtest::makeModels();
        mining = Models::mining;
        ModelBaseInfo::_bDirty = false;
    }
    void TearDown() override {
        miningtest::dropModels();
        PlayerFixture::TearDown();
    }

    MinerInfo* caught(int uid, int deep = 0) {
        auto snap = miningtest::snapshot(uid, deep);
        EXPECT_TRUE(mining->catchMiner(*snap));
        for (auto& m : mining->getMiners())
            if (m && m->uid == uid) return m.get();
        return nullptr;
    }

    MiningInfo* mining = nullptr;
};
