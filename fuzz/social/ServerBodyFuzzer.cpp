// Game-server reply bodies past the envelope, each read by the code the game reads it with: the
// request goes out through the server client, the HTTP layer answers it in-process with the input
// (after a sign-in that succeeds, unless the sign-in is what is fuzzed), and the reply reaches the
// handler that puts it into the player's models. The first byte picks the request:
//   0 the sign-in, 1 compensation, 2 a gift code's rewards, 3 the friends' miners,
//   4 a caught miner, 5 the friend-task flag of a visited friend.
// The tables and the models of the project's new-game save are loaded once; an input whose
// handler reached the models gets them back as they were, so every input starts from the same
// state and leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "engine/Files.h"
#include "engine/MemoryFiles.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "fuzz/common/GameData.h"
#include "kit/JsonLoader.h"
#include "mining/MinerInfo.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "netkit/ServerEnvelope.h"
#include "netkit/WeakClient.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "social/GameRegistry.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"

namespace {

constexpr int kOwnUid = 777;
constexpr int kFriendUid = 4242;
constexpr const char* kSignedIn = R"({"__state":200,"token":"tok-1","uid":777})";

std::unique_ptr<rapidjson::Document> save;
std::string servicePath;
// The replies the server gives, in order; past them every transfer fails.
std::deque<std::string> answers;
// The handler reached the models: they are loaded again before the next input.
bool touched = false;
// What the cheap restores give back.
std::size_t friendsMiners = 0;
bool serverEnable = false;

void quiet() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
}

void loadModels() {
    Models::clear();
    // A replaced model's observers and timers are only marked, and freed by the next post of their
    // status or the next tick: they go with the models here, as at a logout, so that nothing grows
    // from input to input. No timer runs between inputs.
    NotificationManager::getInstance()->clearAll();
    TimerManager::getInstance()->clear();
    if (!Models::init(*save) || !Models::generateMining() || !Models::mining || !Models::social) std::abort();
    Models::user->setUId(kOwnUid);
    // Past the pit's tutorial, whose catch step asks nobody.
    Models::user->setMiningGuidFished(true);
    friendsMiners = Models::mining->getFriendsMiners().size();
    serverEnable = Models::social->getServerEnable();
    Models::isVisiting = false;
    Models::isFriend = FriendState_None;
    ModelBaseInfo::_bDirty = false;
    touched = false;
}

void setUp() {
    quiet();
    fuzzdata::loadTables();
    registerGame();
    // The one file read, the server table, lies in memory: nothing touches the disk.
    static engine::MemoryFiles memory;
    engine::Files::instance().setLayer(&memory);
    const std::string folder = "/fuzz/";
    auto& files = engine::Files::instance();
    files.setWritablePath(folder);
    files.setSearchPaths({folder});

    // One game server for every module the requests go to; its address is never reached.
    rapidjson::Document table(rapidjson::kObjectType);
    auto& a = table.GetAllocator();
    rapidjson::Value modules(rapidjson::kArrayType);
    for (const char* m : {"auth", "compensate", "gift", "friends", "mining"})
        modules.PushBack(rapidjson::StringRef(m), a);
    rapidjson::Value release(rapidjson::kObjectType);
    release.AddMember("http://game.invalid/", modules, a);
    table.AddMember("release", release, a);
    servicePath = folder + "config_service.json";
    bool written = false;
    files.createDirectory(folder);
    JsonLoader::store(table, servicePath, &written);
    if (!written) std::abort();
    WeakClient::getInstance()->init(servicePath);
    if (WeakClient::getInstance()->isOffline()) std::abort();

    engine::HttpClient::instance().setTransport([](const engine::HttpRequest&) {
        engine::HttpClient::Answer answer;
        if (answers.empty()) {
            answer.succeeded = false;
            answer.status = 0;
            answer.error = "no answer left";
            return answer;
        }
        answer.body = std::move(answers.front());
        answers.pop_front();
        return answer;
    });

    save = fuzzdata::readTable("config_default.json");
    if (!save) std::abort();
    loadModels();
    Controllers::user = new UserController();
    Controllers::mining = new MiningController();
    Controllers::social = new SocialController();
}

// The replies handled, and what they sent on (a repeated request after a lost sign-in).
void settle() {
    for (int i = 0; i < 16 && (engine::MainThread::pending() > 0 || engine::HttpClient::instance().inFlight() > 0); ++i)
        engine::MainThread::runPending();
    if (engine::HttpClient::instance().inFlight() != 0) std::abort();
}

void grant(std::vector<RewardCfg*>& rewards) {
    touched = touched || !rewards.empty();
    SocialController::grantCompensation(rewards);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int selector = data[0] % 6;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    WeakClient* client = WeakClient::getInstance();
    SocialController* social = Controllers::social;

    // Signed out: every request signs in first. A sign-in refused for the device id made the
    // client play offline until the next start-up, which starts again here.
    client->signOut(nullptr);
    if (client->isOffline()) client->init(servicePath);
    answers.clear();
    if (selector != 0) answers.push_back(kSignedIn);
    answers.push_back(body);

    int replies = 0;
    switch (selector) {
    case 0: {
        rapidjson::Document none(rapidjson::kObjectType);
        client->send(ServerEnvelope::kSignIn, none, [&](int code, rapidjson::Document* reply) {
            ++replies;
            if (code == ServerEnvelope::kOk && !reply) std::abort();
        });
        break;
    }
    case 1: social->getCompensate(grant); break;
    case 2: social->verifyGiftCode("WINTER", grant); break;
    case 3:
        social->getFriendsMiningSnapshot([&] {
            ++replies;
            for (const auto& miner : Models::mining->getFriendsMiners())
                if (!miner) std::abort();
        });
        break;
    case 4: {
        // A friend from the list, caught the way the catch box catches one.
        MinerInfo wanted;
        wanted.uid = kFriendUid;
        Controllers::mining->clickCatchMiner(&wanted);
        break;
    }
    default:
        // The visited friend's tower asks whether its find game is open, as a visit does.
        Models::isFriend = FriendState_Friend;
        social->getFriendTaskUsable([&](bool usable) {
            ++replies;
            Models::social->setServerEnable(usable);
        });
        break;
    }
    settle();
    if (replies > 1) std::abort();

    SocialController::resetServerClient();
    // The friends' list and the find-game switch are put back as they were; anything else the
    // reply changed (a grant, a catch) marks the save dirty, and the models are loaded again.
    Models::mining->setFriendsMiner(rapidjson::Value());
    if (Models::mining->getFriendsMiners().size() != friendsMiners) std::abort();
    Models::social->setServerEnable(serverEnable);
    Models::isFriend = FriendState_None;
    if (touched || ModelBaseInfo::_bDirty) loadModels();
    return 0;
}
