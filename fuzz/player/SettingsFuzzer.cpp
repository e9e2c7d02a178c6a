// The device's settings file and what the game reads from it. The file holds an object of strings:
// anything else is set aside as "settings.json.bad" and the game starts on its defaults. What it
// holds is read back exactly, reaches the game's readers (the last server, the stored version, the
// friends' rewards, the slot games of the day, the hiring count) without a
// crash or an overflow, and what the game then stores reads back the same after a restart.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commerce/SlotsController.h"
#include "engine/Files.h"
#include "engine/JsonRead.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "fuzz/common/FuzzFiles.h"
#include "fuzz/common/GameData.h"
#include "netkit/GameServerListProvider.h"
#include "netkit/VersionManager.h"
#include "player/Models.h"
#include "player/SaveController.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"

namespace {

// The same draw for every input, so that an input always takes the same path.
struct NoRandom : engine::Random {
    std::uint32_t bits32() override { return 0; }
};

// The values a file must give, or nothing when it must be set aside.
std::optional<std::map<std::string, std::string>> valuesIn(std::string_view text) {
    rapidjson::Document doc;
    if (!engine::json::parse(doc, text) || !doc.IsObject()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (auto& m : doc.GetObject()) {
        if (!m.value.IsString()) return std::nullopt;
        out[std::string(m.name.GetString(), m.name.GetStringLength())] =
            std::string(m.value.GetString(), m.value.GetStringLength());
    }
    return out;
}

void readsAsTheGameDoes(engine::Settings& settings) {
    (void)GameServerListProvider("http://fuzz").getLastChooseServer().toString();
    (void)VersionManager::getInstance()->readUpVersion();
    // A reward list read and written back reads the same.
    const auto rewards = UserInfo::rewardStrToMap(settings.getString("FriendReward"));
    if (UserInfo::rewardStrToMap(UserInfo::rewardMapToStr(rewards)) != rewards) std::abort();
    if (Models::user->getTodayPlaySlotsGameCount() < 0) std::abort();
    (void)SlotsController::nextDiamondPrice();
    Models::user->setPlaySlotsGameCount(1);
    if (Models::user->getTodayPlaySlotsGameCount() < 1) std::abort();
    HumanResourceInfo hr;
    hr.incTodayEmployCount(static_cast<EmployType>(1));
    (void)SaveController::restoreChoicePending();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzdata::loadTables();
        engine::Random::install(std::make_shared<NoRandom>());
        fuzzfiles::tree();
        Models::user = new UserInfo;
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzfiles::putWritable("settings.json", text);
    auto& settings = engine::Settings::instance();
    settings.restart();
    auto& files = engine::Files::instance();
    const std::string path = files.writablePath() + "settings.json";

    const auto want = valuesIn(text);
    for (const auto& [key, value] : want ? *want : std::map<std::string, std::string>{})
        if (settings.value(key) != value) std::abort();
    // The first read loads the file.
    if (!want && settings.value("appVersion")) std::abort();
    if (files.exists(path + ".bad") == want.has_value()) std::abort();

    readsAsTheGameDoes(settings);
    // All stored and read back, the game's own values included.
    std::map<std::string, std::optional<std::string>> held;
    for (const auto& [key, value] : want ? *want : std::map<std::string, std::string>{})
        held[key] = settings.value(key);
    for (const char* key : {"SLOTS_GAME_DATE", "SLOTS_GAME_NUM", "employ_count_1", "FriendReward"})
        held[key] = settings.value(key);
    if (!settings.flush()) std::abort();
    settings.restart();
    for (const auto& [key, value] : held)
        if (settings.value(key) != value) std::abort();

    engine::test::resetEngineKeepingSeams();
    fuzzfiles::clear();
    return 0;
}
