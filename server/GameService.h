#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "server/Database.h"

namespace wareloft::server {

struct ServiceOptions {
    std::string dbPath;
    int64_t tokenTtl = 86400;        // seconds a sign-in token stays valid
    int64_t findCooldown = 86400;    // seconds between two find games in one friend's tower
    int64_t catchMax = 86400;        // longest catch of a miner, in seconds
    int randomCount = 10;            // players offered by "user.getRandomUserSnapshots"
    int maxFriends = 500;            // longest friend list; adding beyond it is refused
    int connections = 8;             // database connections, one per event loop of the HTTP front end
    size_t maxBody = 4u << 20;       // largest request body, URL-encoded
    size_t maxSave = 1u << 20;       // largest save text
    size_t maxSnapshot = 16u << 10;  // largest snapshot, as compact JSON
    uint64_t randomSeed = 0;         // 0 picks a seed from the system
    std::function<int64_t()> clock;  // seconds since the epoch; empty means the system clock
    // Called once per request with the action (only known names; "-" otherwise),
    // the result code and the acting uid (0 when there is none).
    std::function<void(std::string_view action, int state, int64_t uid)> log;
};

// Tokens kept valid per account, so overlapping sign-ins do not knock each other out.
inline constexpr int kTokensPerAccount = 4;
inline constexpr int64_t kFirstUid = 100001;
// The game's built-in default miner; no account ever gets this uid.
inline constexpr int64_t kDefaultMinerUid = 19910424;
// What the game sends as its device id when the platform gives none: every such
// install sends the same text, so it names no one device and gets no account.
inline constexpr std::string_view kPlaceholderDeviceId = "unknown device";

// Decodes one request body, runs its action against the database and returns the
// compact JSON reply. Thread-safe: the HTTP workers call handle() concurrently.
class GameService {
public:
    explicit GameService(ServiceOptions options);  // throws DbError when the database cannot be opened
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    std::string handle(std::string_view body);
    // The reply for a request that never reached decoding (wrong method, oversized).
    std::string reject(int state);

    const ServiceOptions& options() const { return options_; }
    int64_t now() const;
    // A uniform draw from 0 to bound - 1 on the service's seeded generator.
    uint64_t randomBelow(uint64_t bound);

    struct Context;

private:
    void logResult(std::string_view action, int state, int64_t uid);

    ServiceOptions options_;
    std::unique_ptr<ConnectionPool> pool_;
    std::mutex randomMutex_;
    std::mt19937_64 random_;
};

}  // namespace wareloft::server
