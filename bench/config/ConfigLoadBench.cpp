#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/common/Figures.h"
#include "config/Configures.h"
#include "engine/Files.h"
#include "kit/JsonLoader.h"

// Loading every table from a data set with ten times the rows of the packaged one, beside the raw
// cost of reading, deciphering and parsing the same files and nothing else.
namespace {

namespace fs = std::filesystem;
using rapidjson::Document;
using rapidjson::Value;

constexpr int kCopies = 10;
constexpr int kKeyStep = 10'000'000;

// What init() and initInfos() read ("configures/...").
const std::vector<std::string>& loaded() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out = Configures::tableFiles();
        out.emplace_back(Configures::kInfoFile);
        return out;
    }();
    return files;
}

// Tables keyed by a field of the record rather than by the member name.
const std::map<std::string, const char*> kFieldKeyed = {
    {"config_adsPoint.json", "id"},      {"config_elevatorAds.json", "type"}, {"config_deep.json", "deep"},
    {"config_daily_reward.json", "day"}, {"config_stone.json", "id"},
};

// A copy names itself by its new key, as the loader requires of a record keyed by its member name
// (a shop record in its "detail").
void nameCopy(Value& record, int key) {
    Value* named = record.IsObject() && record.HasMember("detail") ? &record["detail"] : &record;
    if (!named->IsObject()) return;
    for (const char* field : {"id", "lv", "type"})
        if (named->HasMember(field)) {
            (*named)[field].SetInt(key);
            return;
        }
}

// Every member again under kCopies - 1 new numeric keys; the other tables still name the original
// ids, so every cross-reference stays valid.
void copyMembers(Value& obj, Document::AllocatorType& a, const char* keyField = nullptr) {
    if (!obj.IsObject()) return;
    Value copies(rapidjson::kObjectType);
    for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
        for (int i = 1; i < kCopies; ++i) {
            std::string name;
            Value v(it->value, a);
            if (keyField) {
                name = std::string(it->name.GetString()) + "_" + std::to_string(i);
                if (v.IsObject() && v.HasMember(keyField)) v[keyField].SetInt(v[keyField].GetInt() + i * kKeyStep);
            } else {
                const int key = std::atoi(it->name.GetString()) + i * kKeyStep;
                name = std::to_string(key);
                nameCopy(v, key);
            }
            copies.AddMember(Value(name.c_str(), a), v, a);
        }
    }
    for (auto it = copies.MemberBegin(); it != copies.MemberEnd(); ++it) obj.AddMember(it->name, it->value, a);
}

void repeatArray(Value& arr, Document::AllocatorType& a) {
    if (!arr.IsArray()) return;
    const rapidjson::SizeType n = arr.Size();
    for (int i = 1; i < kCopies; ++i)
        for (rapidjson::SizeType k = 0; k < n; ++k) arr.PushBack(Value(arr[k], a), a);
}

void scale(const std::string& name, Document& doc) {
    auto& a = doc.GetAllocator();
    if (auto f = kFieldKeyed.find(name); f != kFieldKeyed.end()) return copyMembers(doc, a, f->second);
    if (name == "config_shop.json") {
        for (auto& group : doc.GetObject()) copyMembers(group.value, a);
    } else if (name == "config_charge.json") {
        for (auto& channel : doc.GetObject())
            for (const char* map : {"diamond", "free", "addition"})
                if (channel.value.HasMember(map)) copyMembers(channel.value[map], a);
    } else if (name == "config_randtask.json" || name == "config_name.json" || name == "config_talk.json" ||
               name == "config_bandit.json" || name == "config_mining.json") {
        for (auto& m : doc.GetObject()) repeatArray(m.value, a);
    } else if (name == "config_system.json" || name == "config_words.json") {
        // One record of scalars: nothing to multiply.
    } else {
        copyMembers(doc, a);
    }
}

struct TenfoldData {
    fs::path root;
    std::size_t bytes = 0;

    TenfoldData() {
        root = fs::temp_directory_path() / ("wareloft_config_bench_" + std::to_string(::getpid()));
        fs::create_directories(root / "config_en" / "configures");
        auto& files = engine::Files::instance();
        files.setResourceRoot(std::string(WARELOFT_BINARY_DIR) + "/res");
        files.setSearchPaths({"config_en/"});
        for (const auto& path : loaded()) {
            const std::string name = fs::path(path).filename().string();
            auto doc = Configures::parseConfigure(path);
            if (!doc) {
                error = "cannot read the packaged " + name + " (build the wareloft_data target)";
                return;
            }
            scale(name, *doc);
            bool written = false;
            bytes += JsonLoader::store(*doc, (root / "config_en" / path).string(), &written).size();
            if (!written) error = "cannot write " + name;
        }
        files.setResourceRoot(root.string());
        files.setSearchPaths({"config_en/"});
    }
    ~TenfoldData() { fs::remove_all(root); }

    std::string error;
};

TenfoldData& data() {
    static TenfoldData d;
    return d;
}

double rawSeconds(int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const auto& path : loaded()) benchmark::DoNotOptimize(Configures::parseConfigure(path));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_RawDecipherParse(benchmark::State& state) {
    if (!data().error.empty()) return state.SkipWithError(data().error.c_str());
    for (auto _ : state)
        for (const auto& path : loaded()) benchmark::DoNotOptimize(Configures::parseConfigure(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data().bytes));
}

void BM_LoadTenfold(benchmark::State& state) {
    if (!data().error.empty()) return state.SkipWithError(data().error.c_str());
    std::size_t records = 0;
    for (auto _ : state) {
        Configures::clear();
        Configures::initInfos();
        Configures::init();
        records = Configures::floors->size() + Configures::residents->size() + Configures::infos->size();
    }
    // Rounds of each taken in turn, so that drift in the machine's load hits both alike, and in
    // turn first after the tear-down, whose freed blocks the next large allocation sorts. The
    // tear-down is timed apart: the game loads its tables once and never deletes them.
    double raw = 0, loaded = 0, parseInLoad = 0, cleared = 0;
    constexpr int rounds = 20;
    Configures::clear();
    Configures::setDocumentSource([&parseInLoad](const std::string& name) {
        const auto start = std::chrono::steady_clock::now();
        auto doc = Configures::parseConfigure(name);
        parseInLoad += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return doc;
    });
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) raw += rawSeconds(1);
        const auto start = std::chrono::steady_clock::now();
        Configures::initInfos();
        Configures::init();
        const auto built = std::chrono::steady_clock::now();
        if (r % 2 == 1) raw += rawSeconds(1);
        const auto clearing = std::chrono::steady_clock::now();
        Configures::clear();
        loaded += std::chrono::duration<double>(built - start).count();
        cleared += std::chrono::duration<double>(std::chrono::steady_clock::now() - clearing).count();
    }
    Configures::setDocumentSource(nullptr);
    raw /= rounds;
    loaded /= rounds;
    parseInLoad /= rounds;
    cleared /= rounds;
    state.counters["raw_ms"] = raw * 1e3;
    state.counters["load_ms"] = loaded * 1e3;
    state.counters["parse_in_load_ms"] = parseInLoad * 1e3;
    state.counters["clear_ms"] = cleared * 1e3;
    state.counters["load_vs_raw"] = loaded / raw;
    state.counters["load_and_clear_vs_raw"] = (loaded + cleared) / raw;
    state.counters["sample_rows"] = static_cast<double>(records);
    figures::report(state, "data set load over raw decipher and parse", loaded / raw, "x", figures::atMost(1.3));
    Configures::clear();
}

BENCHMARK(BM_RawDecipherParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTenfold)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

WARELOFT_BENCHMARK_MAIN();
