/*
 * Stores visited players' saves as one file per uid and holds their number down by deleting the
 * least recently visited. The file's modification time is the only record of a visit: store and
 * touch both set it from the game's clock, and removeOldest sorts by it. No index is kept in
 * memory, so the folder is scanned again after each successful store.
 */
#include "social/VisitCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/Clock.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "kit/JsonLoader.h"

namespace VisitCache {

namespace {

constexpr const char* kTag = "visit cache";

// "_f" and a decimal uid, as path() names them; nothing else in the folder is the cache's.
bool isCacheName(const std::string& name) {
    if (name.size() < 3 || name.compare(0, 2, "f_") != 0) return false;
    // A minus sign is accepted because "%d" writes one for a negative uid: in "f_-5" the digits
    // start at index 3. "f_" and "f_-" are refused, as no digit follows.
    std::size_t digits = name[2] == '-' ? 3 : 2;
    if (digits >= name.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The game's clock, not the file system's, orders the visits.
void markNow(const std::string& file) {
    const std::int64_t ms = engine::Clock::instance().nowMillis();
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
    // The remainder of the second becomes nanoseconds: 1234567 ms gives 1234 s and 567000000 ns,
    // so visits within one second can still be told apart.
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

void removeOldest(const std::string& keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    // The error-code overloads report failures without throwing. A file whose time cannot be read
    // is left out of the count, and the next increment resets the code so that the scan goes on.
    for (fs::directory_iterator it(engine::Files::instance().writablePath(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || !isCacheName(it->path().filename().string())) continue;
        auto time = it->last_write_time(ec);
        if (!ec) files.emplace_back(time, it->path());
    }
    if (files.size() <= kLimit) return;
    std::sort(files.begin(), files.end());
    std::size_t excess = files.size() - kLimit;
    std::size_t removed = 0;
    // Pairs sort by time, then by path, so the oldest come first. With 22 files and a limit of 20,
    // two must go. The file to keep is passed over even if a clock set back makes it the oldest,
    // and a failed removal is not counted, so the next file is tried instead.
    for (const auto& [time, file] : files) {
        if (removed == excess) break;
        if (file.string() == keep) continue;
        if (fs::remove(file, ec)) ++removed;
    }
    engine::logTag(engine::LogLevel::Info, kTag, "%zu least recent of %zu removed", removed, files.size());
}

}  // namespace

std::string path(int uid) {
    char name[32];
    std::snprintf(name, sizeof name, kFormat, uid);
    return engine::Files::instance().writablePath() + name;
}

bool store(int uid, const rapidjson::Document& save) {
    const std::string file = path(uid);
    bool written = false;
    JsonLoader::store(save, file, &written);
    if (!written) {
        engine::logTag(engine::LogLevel::Warn, kTag, "save of %d not written", uid);
        return false;
    }
    // The new file gets its time before the pruning reads the times of all files.
    markNow(file);
    removeOldest(file);
    return true;
}

void touch(int uid) {
    const std::string file = path(uid);
    if (engine::Files::instance().exists(file)) markNow(file);
}

}  // namespace VisitCache
