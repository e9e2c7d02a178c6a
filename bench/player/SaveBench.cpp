// The auto-save of a tower of 300 floors and 1,000 residents (text written from the models,
// enciphered, written to a synced temporary file and rotated into place; the folder's sync that
// follows on a worker is waited for untimed), beside the raw cost of the same work done directly
// in the same run: RapidJSON compact write of a document of the same models (built untimed),
// EVP encryption, one write with fsync. And the load of that save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/ModelBaseInfo.h"
#include "framework/TimerManager.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "bench/common/Figures.h"
#include "bench/common/RawCost.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFloors = 300;
constexpr int kResidents = 1000;
constexpr int kFirstExtraResident = 500000;

std::unique_ptr<rapidjson::Document> readData(const std::string& name) {
    std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/" + name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return JsonLoader::stringToJson(text);
}

// The project's tables, with enough resident designs for 1,000 residents.
void loadTables() {
    engine::Log::setSink([](engine::LogLevel, std::string_view, std::string_view) {});
    Configures::setDocumentSource([](const std::string& name) -> Configures::DocumentPtr {
        const auto slash = name.find_last_of('/');
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        auto doc = readData(file);
        if (doc && file == "config_resident.json" && doc->IsObject() && doc->MemberCount() > 0) {
            rapidjson::Value model(doc->MemberBegin()->value, doc->GetAllocator());
            for (int i = 0; i < kResidents; ++i) {
                rapidjson::Value entry(model, doc->GetAllocator());
                entry["id"] = kFirstExtraResident + i;
                doc->AddMember(rapidjson::Value(std::to_string(kFirstExtraResident + i).c_str(), doc->GetAllocator()),
                               entry, doc->GetAllocator());
            }
        }
        return doc;
    });
    Configures::initInfos();
    Configures::init();
}

// The new-game tower topped up to 300 floors: 100 houses of 10 beds, all taken, and shops.
std::unique_ptr<rapidjson::Document> bigSave() {
    auto doc = readData("config_default.json");
    auto& a = doc->GetAllocator();
    auto& floors = (*doc)["building"]["floors"];
    rapidjson::Value residents(rapidjson::kObjectType);
    int resident = 0;
    for (int number = static_cast<int>(floors.Size()) + 1; number <= kFloors; ++number) {
        rapidjson::Value floor(rapidjson::kObjectType);
        floor.AddMember("number", number, a);
        const bool house = resident < kResidents && number % 2 == 0;
        floor.AddMember("cfgId", house ? 20003 : 10001 + number % 16, a);
        floor.AddMember("isActivated", true, a);
        if (house) {
            rapidjson::Value beds(rapidjson::kArrayType);
            for (int bed = 0; bed < 10 && resident < kResidents; ++bed, ++resident) {
                const int id = kFirstExtraResident + resident;
                beds.PushBack(id, a);
                rapidjson::Value r(rapidjson::kObjectType);
                r.AddMember("cfgId", id, a);
                r.AddMember("houseNumber", number, a);
                r.AddMember("houseIndex", bed, a);
                residents.AddMember(rapidjson::Value(std::to_string(id).c_str(), a), r, a);
            }
            floor.AddMember("employers", beds, a);
        }
        floors.PushBack(floor, a);
    }
    (*doc)["building"]["floorTotal"] = kFloors;
    (*doc)["hr"].SetObject();
    (*doc)["hr"].AddMember("residents", residents, a);
    doc->AddMember("version", Configures::system->saveVersion, a);
    return doc;
}

using rawcost::Scratch;

bool loadBigTower(benchmark::State& state) {
    static const bool tables = (loadTables(), true);
    (void)tables;
    // The player's side of the tower, as the game's registration links it.
    installTowerPorts();
    engine::Clock::install(std::make_shared<engine::ManualClock>(1'700'000'000'000LL));
    auto doc = bigSave();
    if (!Models::init(*doc) || Models::building->getFloorCount() != kFloors ||
        static_cast<int>(Models::hr->residents.size()) != kResidents) {
        state.SkipWithError("the tower of 300 floors and 1,000 residents cannot be built");
        return false;
    }
    return true;
}

void BM_AutoSave(benchmark::State& state) {
    Scratch scratch("wareloft-save-bench");
    if (!loadBigTower(state)) return;
    const std::string rawFile = (scratch.dir / "raw").string();
    double save = 0, raw = 0, build = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ModelBaseInfo::_bDirty = true;
        auto t0 = Clock::now();
        if (!Models::autoSaveTick()) {
            state.SkipWithError("the save was not stored");
            return;
        }
        auto t1 = Clock::now();
        // The folder's sync the store left to its worker, not timed: it must not slow the raw
        // write down either.
        if (!SaveStorage::settle()) {
            state.SkipWithError("the save's folder was not synced");
            return;
        }
        auto t1b = Clock::now();
        // The same document, the direct way.
        auto doc = Models::getSaveDoc();
        auto t2 = Clock::now();
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        doc->Accept(writer);
        const std::string cipher = rawcost::crypt(std::string(out.GetString(), out.GetSize()), true);
        rawcost::writeSynced(rawFile, cipher);
        auto t3 = Clock::now();
        bytes = cipher.size();
        save += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t3 - t2).count();
        build += std::chrono::duration<double>(t2 - t1b).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["save_bytes"] = static_cast<double>(bytes);
    state.counters["raw_ms"] = raw * 1000.0 / static_cast<double>(state.iterations());
    // Building the document the raw cost writes (timed in neither).
    state.counters["build_ms"] = build * 1000.0 / static_cast<double>(state.iterations());
    figures::report(state, "auto-save of 300 floors over a raw write, encipher and fsync", save / raw, "x",
                    figures::atMost(1.2));
    Models::clear();
}

void BM_LoadSave(benchmark::State& state) {
    Scratch scratch("wareloft-save-bench");
    if (!loadBigTower(state)) return;
    ModelBaseInfo::_bDirty = true;
    Models::autoSaveTick();
    SaveStorage::settle();
    Models::clear();
    SaveController controller;
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto doc = Models::getLocalSaveDoc();
        const bool loaded = doc && controller.loadModels(*doc, 0);
        auto t1 = Clock::now();
        if (!loaded) {
            state.SkipWithError("the save was not loaded");
            return;
        }
        total += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["load_ms"] = total * 1000.0 / static_cast<double>(state.iterations());
    state.counters["floors"] = Models::building ? Models::building->getFloorCount() : 0;
    Models::clear();
    TimerManager::getInstance()->stopAll();
}

BENCHMARK(BM_AutoSave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

WARELOFT_BENCHMARK_MAIN();
