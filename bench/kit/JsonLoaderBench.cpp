// JsonLoader::parse and store of a 1 MiB document, each beside the same work done directly
// (EVP, RapidJSON, one file read or write), in the same run: the ratio is the figure.
#include "engine/Files.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "bench/common/RawCost.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Adds records until an estimate of 110 bytes each reaches the target: for 1 MiB that is 9,533
// records. The true size differs, so the benchmarks take theirs from the text that store returns.
rapidjson::Document makeDocument(std::size_t targetBytes) {
    rapidjson::Document doc;
    doc.SetObject();
    auto& a = doc.GetAllocator();
    rapidjson::Value floors(rapidjson::kArrayType);
    std::size_t approx = 0;
    for (int i = 0; approx < targetBytes; ++i) {
        rapidjson::Value floor(rapidjson::kObjectType);
        floor.AddMember("id", i, a);
        floor.AddMember("kind", i % 6, a);
        // Passing the allocator copies the characters into the document; the temporary string is
        // gone after this statement.
        floor.AddMember("name", rapidjson::Value(("floor number " + std::to_string(i)).c_str(), a), a);
        floor.AddMember("income", 12.5 * i, a);
        rapidjson::Value goods(rapidjson::kArrayType);
        for (int g = 0; g < 4; ++g) goods.PushBack(1000 + g * i, a);
        floor.AddMember("goods", goods, a);
        // RapidJSON moves the value in and leaves floor null, which is why each round starts with
        // a new one.
        floors.PushBack(floor, a);
        approx += 110;
    }
    doc.AddMember("floors", floors, a);
    return doc;
}

std::string readAll(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    // Seeking to the end yields the size. The read below names offset 0 itself, so the moved file
    // position does not matter.
    std::string out(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    ::pread(fd, out.data(), out.size(), 0);
    ::close(fd);
    return out;
}

using rawcost::crypt;
using rawcost::Scratch;

// Both times are sums over all iterations, so the bytes are multiplied by the iteration count too:
// 10 rounds of 1 MiB in 0.05 s make 200 MBps. A kit_over_raw above 1 means the loader is slower
// than the direct work.
void report(benchmark::State& state, double kitSeconds, double rawSeconds, std::size_t bytes) {
    const double mb = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / (1024.0 * 1024.0);
    state.counters["kit_MBps"] = mb / kitSeconds;
    state.counters["raw_MBps"] = mb / rawSeconds;
    state.counters["kit_over_raw"] = kitSeconds / rawSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_Parse1MiB(benchmark::State& state) {
    // Declared first, so the folder is removed last, and also on the early return below.
    Scratch scratch("wareloft-kit-bench");
    const auto doc = makeDocument(1 << 20);
    const std::string file = scratch.path("parse.json");
    bool written = false;
    const std::string text = JsonLoader::store(doc, file, &written);
    if (!written) {
        state.SkipWithError("cannot write the document");
        return;
    }
    double kit = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto parsed = JsonLoader::parse(file);
        benchmark::DoNotOptimize(parsed.get());
        auto t1 = Clock::now();
        // parsed, plain and direct all live until the end of the iteration, past t2, so freeing
        // them is charged to neither side.
        const std::string plain = crypt(readAll(file), false);
        rapidjson::Document direct;
        direct.Parse(plain.c_str(), plain.size());
        benchmark::DoNotOptimize(direct.IsObject());
        auto t2 = Clock::now();
        kit += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
        // Only the loader's share is given to the library, which picks the iteration count from
        // it; an iteration really lasts longer by the direct work.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    report(state, kit, raw, text.size());
}

void BM_Store1MiB(benchmark::State& state) {
    Scratch scratch("wareloft-kit-bench");
    const auto doc = makeDocument(1 << 20);
    const std::string kitFile = scratch.path("store.json");
    // A file of its own, so that neither side overwrites what the other has just written.
    const std::string rawFile = scratch.path("raw.json");
    std::size_t bytes = 0;
    double kit = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool written = false;
        // The same document is stored each time, so the last size stands for every iteration.
        bytes = JsonLoader::store(doc, kitFile, &written).size();
        benchmark::DoNotOptimize(written);
        auto t1 = Clock::now();
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        doc.Accept(writer);
        // The direct side serialises, enciphers and syncs to disk inside its timed span, and the
        // copy into a std::string counts there as well.
        rawcost::writeSynced(rawFile, crypt(std::string(out.GetString(), out.GetSize()), true));
        auto t2 = Clock::now();
        kit += std::chrono::duration<double>(t1 - t0).count();
        raw += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    report(state, kit, raw, bytes);
}

// Without manual time the library would report the whole loop body, direct work included.
BENCHMARK(BM_Parse1MiB)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store1MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
