#include "server/GameService.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/JsonRead.h"
#include "server/Records.h"
#include "server/ResultCodes.h"
#include "server/UrlCodec.h"

namespace wareloft::server {

namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Iterative, so a deeply nested body cannot exhaust the worker's stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
constexpr size_t kMaxIdentLength = 256;
constexpr size_t kMaxMarketNameLength = 128;
constexpr size_t kMaxGiftCodeLength = 64;
constexpr int kRandomPool = 200;
constexpr int kConflictRetries = 8;

std::string toJson(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// kOk with the value, kBadMember when the member is missing or not a 32-bit integer.
int intMember(const Value& obj, const char* name, int64_t& out) {
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd() || !it->value.IsInt()) return kBadMember;
    out = it->value.GetInt();
    return kOk;
}

// Sets present to false when the member is absent; a member of another type or longer
// than max is kBadMember.
int optionalString(const Value& obj, const char* name, size_t max, std::string& out, bool& present) {
    auto it = obj.FindMember(name);
    present = it != obj.MemberEnd();
    if (!present) return kOk;
    if (!it->value.IsString() || it->value.GetStringLength() > max) return kBadMember;
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return kOk;
}

std::string tokenHash(std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Looked up once: named by EVP_sha256() the digest is fetched again on every call, which cost
    // more than the hashing.
    static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!kSha256 || EVP_Digest(token.data(), token.size(), digest, &length, kSha256, nullptr) != 1)
        throw DbError("token digest failed");
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string newToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw DbError("no random bytes for a token");
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

bool parseStored(const std::string& text, Value& out, Allocator& alloc) {
    rapidjson::Document doc(&alloc);
    if (!engine::json::parse<kParseFlags>(doc, text)) return false;
    out = static_cast<Value&>(doc).Move();
    return true;
}

bool accountExists(Connection& conn, int64_t uid) {
    auto q = conn.query("SELECT 1 FROM accounts WHERE uid = ?");
    q.bind(1, uid);
    return q.step();
}

bool areFriends(Connection& conn, int64_t uid, int64_t other) {
    auto q = conn.query("SELECT 1 FROM friends WHERE uid = ? AND friend = ?");
    q.bind(1, uid).bind(2, other);
    return q.step();
}

int64_t friendCount(Connection& conn, int64_t uid) {
    auto q = conn.query("SELECT COUNT(*) FROM friends WHERE uid = ?");
    q.bind(1, uid);
    return q.step() ? q.integer(0) : 0;
}

constexpr const char* kSnapshotOf = "SELECT snapshot FROM snapshots WHERE uid = ?";

bool snapshotOf(Connection& conn, int64_t uid, std::string& out) {
    auto q = conn.query(kSnapshotOf);
    q.bind(1, uid);
    if (!q.step()) return false;
    out = q.text(0);
    return true;
}

// The head of a reply that succeeded, up to its member's value: what the document would write.
std::string replyHead(const char* member) { return "{\"__state\":" + std::to_string(kOk) + ",\"" + member + "\":"; }

}  // namespace

struct GameService::Context {
    GameService& service;
    Connection& conn;
    const Value& request;
    rapidjson::Document& reply;
    // A reply an action writes whole, when it carries stored text as it stands; the document is
    // then not written.
    std::string& written;
    int64_t uid = 0;

    Allocator& alloc() { return reply.GetAllocator(); }
    int64_t now() const { return service.now(); }

    void add(const char* name, Value value) { reply.AddMember(Value(rapidjson::StringRef(name)), value, alloc()); }
    Value text(std::string_view s) { return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), alloc()); }

    // The checks shared by every action that names another player.
    int otherPlayer(const char* member, int64_t& other) {
        if (int rc = intMember(request, member, other); rc != kOk) return rc;
        if (other == uid) return kSelfTarget;
        if (!accountExists(conn, other)) return kNoSuchPlayer;
        return kOk;
    }
    int friendOf(const char* member, int64_t& other) {
        if (int rc = otherPlayer(member, other); rc != kOk) return rc;
        return areFriends(conn, uid, other) ? kOk : kNotFriend;
    }
};

namespace {

using Context = GameService::Context;

// A reply whose one member is a list of stored texts, written as the document would write it
// without the document: each text goes from the database's row to the reply once.
class TextList {
public:
    TextList(std::string& out, const std::string& head) : out_(out) { out_ = head + '['; }
    void add(std::string_view text) {
        if (!first_) out_ += ',';
        first_ = false;
        appendJsonString(out_, text);
    }
    void end() { out_ += "]}"; }

private:
    std::string& out_;
    bool first_ = true;
};

int signIn(Context& ctx) {
    const Value& req = ctx.request;
    if (auto it = req.FindMember("platform"); it != req.MemberEnd() && !it->value.IsInt()) return kBadMember;
    std::string did, mname, mid;
    bool hasDid = false, hasName = false, hasMid = false;
    if (int rc = optionalString(req, "did", kMaxIdentLength, did, hasDid); rc != kOk) return rc;
    if (int rc = optionalString(req, "mname", kMaxMarketNameLength, mname, hasName); rc != kOk) return rc;
    if (int rc = optionalString(req, "mid", kMaxIdentLength, mid, hasMid); rc != kOk) return rc;

    AccountKind kind = AccountKind::Device;
    std::string keyName, ident = did;
    if (hasMid && !mid.empty()) {
        kind = AccountKind::Market;
        keyName = mname;
        ident = mid;
    } else if (did.empty()) {
        return kBadMember;
    } else if (did == kPlaceholderDeviceId) {
        return kNoDeviceId;
    }

    int64_t now = ctx.now();
    Transaction tx(ctx.conn, true);
    Account account = findOrCreateAccount(ctx.conn, kind, keyName, ident, now);
    int64_t uid = account.uid;
    ctx.uid = uid;
    if (account.banned) {
        tx.commit();
        return kAccountBanned;
    }
    std::string token = newToken();
    {
        auto q = ctx.conn.query("INSERT INTO tokens (hash, uid, expires) VALUES (?, ?, ?)");
        q.bindBlob(1, tokenHash(token)).bind(2, uid).bind(3, now + ctx.service.options().tokenTtl).run();
    }
    {
        auto q = ctx.conn.query(
            "DELETE FROM tokens WHERE uid = ?1 AND (expires <= ?2 OR id NOT IN "
            "(SELECT id FROM tokens WHERE uid = ?1 ORDER BY id DESC LIMIT ?3))");
        q.bind(1, uid).bind(2, now).bind(3, kTokensPerAccount).run();
    }
    tx.commit();
    ctx.add("token", ctx.text(token));
    ctx.add("uid", Value(static_cast<int64_t>(uid)));
    return kOk;
}

int uploadSave(Context& ctx) {
    const Value& req = ctx.request;
    auto snap = req.FindMember("snapshot");
    auto save = req.FindMember("saveStr");
    if (snap == req.MemberEnd() || !snap->value.IsObject()) return kBadMember;
    if (save == req.MemberEnd() || !save->value.IsString()) return kBadMember;
    const auto& opts = ctx.service.options();
    std::string_view saveText(save->value.GetString(), save->value.GetStringLength());
    std::string snapshot;
    if (int rc = buildSnapshot(snap->value, saveText, ctx.uid, opts.maxSave, opts.maxSnapshot, snapshot); rc != kOk)
        return rc;
    // Escaped before the writer's turn, which another may be waiting for.
    std::string stored = storedSave(saveText);
    Transaction tx(ctx.conn, true);
    storeSave(ctx.conn, ctx.uid, snapshot, stored, ctx.now());
    tx.commit();
    return kOk;
}

int getSave(Context& ctx) {
    int64_t target = 0;
    if (int rc = intMember(ctx.request, "uid", target); rc != kOk) return rc;
    // One statement sees one moment on its own: no transaction around it, which on PostgreSQL are
    // two more round trips. (A save missing and its player made meanwhile is told either way.)
    auto q = ctx.conn.query("SELECT save FROM saves WHERE uid = ?");
    q.bind(1, target);
    if (!q.step()) return accountExists(ctx.conn, target) ? kNoSave : kNoSuchPlayer;
    // The reply's one copy of the save: stored as its JSON string, it goes in as it stands.
    std::string_view stored = q.textView(0);
    static const std::string kHead = replyHead("saveStr");
    ctx.written.reserve(kHead.size() + stored.size() + 1);
    ctx.written = kHead;
    appendStoredSave(ctx.written, stored);
    ctx.written += '}';
    return kOk;
}

int getRandomUserSnapshots(Context& ctx) {
    std::vector<int64_t> pool;
    Transaction tx(ctx.conn, false);
    {
        auto q = ctx.conn.query(
            "SELECT s.uid FROM snapshots s JOIN accounts a ON a.uid = s.uid "
            "WHERE s.uid <> ? AND a.banned = 0 ORDER BY s.updated DESC LIMIT ?");
        q.bind(1, ctx.uid).bind(2, kRandomPool);
        while (q.step()) pool.push_back(q.integer(0));
    }
    size_t count = std::min(pool.size(), static_cast<size_t>(std::max(0, ctx.service.options().randomCount)));
    static const std::string kHead = replyHead("snapshots");
    TextList list(ctx.written, kHead);
    for (size_t i = 0; i < count; ++i) {
        size_t j = i + static_cast<size_t>(ctx.service.randomBelow(pool.size() - i));
        std::swap(pool[i], pool[j]);
        auto q = ctx.conn.query(kSnapshotOf);
        q.bind(1, pool[i]);
        if (q.step()) list.add(q.textView(0));
    }
    list.end();
    return kOk;
}

int getFriendsSnapshot(Context& ctx) {
    // One statement, so no transaction around it, as for a save.
    auto q = ctx.conn.query(
        "SELECT s.snapshot FROM friends f JOIN snapshots s ON s.uid = f.friend WHERE f.uid = ? ORDER BY f.friend "
        "LIMIT ?");
    q.bind(1, ctx.uid).bind(2, ctx.service.options().maxFriends);
    static const std::string kHead = replyHead("snapshots");
    TextList list(ctx.written, kHead);
    while (q.step()) list.add(q.textView(0));
    list.end();
    return kOk;
}

int addFriend(Context& ctx) {
    int64_t other = 0;
    Transaction tx(ctx.conn, true);
    if (int rc = ctx.otherPlayer("friendId", other); rc != kOk) return rc;
    // Both lists are counted, so both stay as counted until the friendship is in.
    lockPlayers(ctx.conn, ctx.uid, other);
    if (areFriends(ctx.conn, ctx.uid, other)) return kAlreadyFriend;
    // Friendship is mutual, so it has to fit in both lists.
    int64_t limit = ctx.service.options().maxFriends;
    if (friendCount(ctx.conn, ctx.uid) >= limit || friendCount(ctx.conn, other) >= limit) return kFriendListFull;
    auto q = ctx.conn.query("INSERT INTO friends (uid, friend) VALUES (?1, ?2), (?2, ?1)");
    q.bind(1, ctx.uid).bind(2, other).run();
    std::string text;
    bool hasSnapshot = snapshotOf(ctx.conn, other, text);
    tx.commit();
    Value snapshot;
    if (hasSnapshot && parseStored(text, snapshot, ctx.alloc())) ctx.add("snapshot", std::move(snapshot));
    return kOk;
}

int removeFriend(Context& ctx) {
    int64_t other = 0;
    Transaction tx(ctx.conn, true);
    if (int rc = ctx.friendOf("friendId", other); rc != kOk) return rc;
    auto q = ctx.conn.query("DELETE FROM friends WHERE (uid = ?1 AND friend = ?2) OR (uid = ?2 AND friend = ?1)");
    q.bind(1, ctx.uid).bind(2, other).run();
    tx.commit();
    return kOk;
}

bool findGameUsable(Context& ctx, int64_t other) {
    auto q = ctx.conn.query("SELECT played FROM find_games WHERE uid = ? AND friend = ?");
    q.bind(1, ctx.uid).bind(2, other);
    return !q.step() || ctx.now() >= q.integer(0) + ctx.service.options().findCooldown;
}

int getFriendTaskUsable(Context& ctx) {
    int64_t other = 0;
    Transaction tx(ctx.conn, false);
    if (int rc = ctx.friendOf("friendId", other); rc != kOk) return rc;
    ctx.add("taskUsable", Value(findGameUsable(ctx, other)));
    return kOk;
}

int setFriendTaskTime(Context& ctx) {
    int64_t other = 0;
    Transaction tx(ctx.conn, true);
    if (int rc = ctx.friendOf("friendId", other); rc != kOk) return rc;
    lockPlayers(ctx.conn, ctx.uid);
    if (!findGameUsable(ctx, other)) return kFindGameNotUsable;
    auto q = ctx.conn.query(
        "INSERT INTO find_games (uid, friend, played) VALUES (?, ?, ?) "
        "ON CONFLICT (uid, friend) DO UPDATE SET played = excluded.played");
    q.bind(1, ctx.uid).bind(2, other).bind(3, ctx.now()).run();
    tx.commit();
    return kOk;
}

// Appends the elements of a stored reward array to the reply's "value".
void appendRewards(Context& ctx, const std::string& text, Value& list) {
    Value rewards;
    if (!parseStored(text, rewards, ctx.alloc()) || !rewards.IsArray()) return;
    for (auto& r : rewards.GetArray()) list.PushBack(Value(r, ctx.alloc()), ctx.alloc());
}

int getCompensate(Context& ctx) {
    Value list(rapidjson::kArrayType);
    Transaction tx(ctx.conn, true);
    lockPlayers(ctx.conn, ctx.uid);
    {
        auto q = ctx.conn.query("SELECT rewards FROM compensations WHERE uid = ? AND delivered = 0 ORDER BY id");
        q.bind(1, ctx.uid);
        while (q.step()) appendRewards(ctx, q.text(0), list);
    }
    {
        auto q = ctx.conn.query("UPDATE compensations SET delivered = 1 WHERE uid = ? AND delivered = 0");
        q.bind(1, ctx.uid).run();
    }
    tx.commit();
    ctx.add("value", std::move(list));
    return kOk;
}

int getGiftReward(Context& ctx) {
    std::string code;
    bool present = false;
    if (int rc = optionalString(ctx.request, "saveStr", kMaxGiftCodeLength, code, present); rc != kOk) return rc;
    if (!present) return kBadMember;
    Transaction tx(ctx.conn, true);
    std::string rewards;
    {
        auto q = ctx.conn.query("SELECT rewards FROM gifts WHERE code = ?");
        q.bind(1, code);
        if (!q.step()) return kGiftCodeUnknown;
        rewards = q.text(0);
    }
    {
        auto q = ctx.conn.query("INSERT INTO gift_uses (code, uid) VALUES (?, ?) ON CONFLICT DO NOTHING");
        q.bind(1, code).bind(2, ctx.uid).run();
        if (ctx.conn.changes() == 0) return kGiftCodeUsed;
    }
    tx.commit();
    Value list(rapidjson::kArrayType);
    appendRewards(ctx, rewards, list);
    ctx.add("value", std::move(list));
    return kOk;
}

int getFriendsMining(Context& ctx) {
    Value list(rapidjson::kArrayType);
    Transaction tx(ctx.conn, false);
    auto q = ctx.conn.query(
        "SELECT s.snapshot FROM friends f JOIN snapshots s ON s.uid = f.friend "
        "LEFT JOIN catches c ON c.caught = f.friend AND c.expires > ?2 "
        "WHERE f.uid = ?1 AND c.caught IS NULL ORDER BY f.friend LIMIT ?3");
    q.bind(1, ctx.uid).bind(2, ctx.now()).bind(3, ctx.service.options().maxFriends);
    while (q.step()) {
        Value snapshot;
        if (!parseStored(q.text(0), snapshot, ctx.alloc()) || !snapshot.IsObject()) continue;
        snapshot.AddMember("expire", Value(static_cast<int64_t>(0)), ctx.alloc());
        list.PushBack(std::move(snapshot), ctx.alloc());
    }
    ctx.add("friendsSnapshot", std::move(list));
    return kOk;
}

int catchFriend(Context& ctx) {
    int64_t seconds = 0;
    if (int rc = intMember(ctx.request, "expire", seconds); rc != kOk) return rc;
    if (seconds <= 0) return kBadMember;
    int64_t other = 0;
    Transaction tx(ctx.conn, true);
    if (int rc = ctx.friendOf("catchUid", other); rc != kOk) return rc;
    // One catcher at a time: the one caught is held while the catch is checked and written.
    lockPlayers(ctx.conn, other);
    std::string text;
    if (!snapshotOf(ctx.conn, other, text)) return kNoSave;
    // Read before anything is written: a snapshot that cannot be sent back records no catch.
    Value snapshot;
    if (!parseStored(text, snapshot, ctx.alloc()) || !snapshot.IsObject()) return kServerError;
    int64_t now = ctx.now();
    {
        auto q = ctx.conn.query("SELECT catcher FROM catches WHERE caught = ? AND expires > ?");
        q.bind(1, other).bind(2, now);
        if (q.step() && q.integer(0) != ctx.uid) return kAlreadyCaught;
    }
    int64_t expire = now + std::min(seconds, ctx.service.options().catchMax);
    {
        auto q = ctx.conn.query(
            "INSERT INTO catches (caught, catcher, expires) VALUES (?, ?, ?) "
            "ON CONFLICT (caught) DO UPDATE SET catcher = excluded.catcher, expires = excluded.expires");
        q.bind(1, other).bind(2, ctx.uid).bind(3, expire).run();
    }
    tx.commit();
    const Value& members = snapshot;
    for (const auto& m : members.GetObject())
        ctx.reply.AddMember(Value(m.name, ctx.alloc()), Value(m.value, ctx.alloc()), ctx.alloc());
    ctx.add("expire", Value(expire));
    return kOk;
}

int releaseFriend(Context& ctx) {
    int64_t other = 0;
    if (int rc = intMember(ctx.request, "releaseUid", other); rc != kOk) return rc;
    if (other == ctx.uid) return kSelfTarget;
    Transaction tx(ctx.conn, true);
    auto q = ctx.conn.query("DELETE FROM catches WHERE caught = ? AND catcher = ?");
    q.bind(1, other).bind(2, ctx.uid).run();
    tx.commit();
    return kOk;
}

struct Action {
    const char* name;
    int (*run)(Context&);
};

constexpr Action kActions[] = {
    {"auth.signIn", signIn},
    {"user.uploadSave", uploadSave},
    {"user.getSave", getSave},
    {"user.getRandomUserSnapshots", getRandomUserSnapshots},
    {"friends.getFriendsSnapshot", getFriendsSnapshot},
    {"friends.addFriend", addFriend},
    {"friends.removeFriend", removeFriend},
    {"friends.getFriendTaskUsable", getFriendTaskUsable},
    {"friends.setFriendTaskTime", setFriendTaskTime},
    {"compensate.getCompensate", getCompensate},
    {"gift.getReward", getGiftReward},
    {"mining.getFriendsMining", getFriendsMining},
    {"mining.catchFriend", catchFriend},
    {"mining.releaseFriend", releaseFriend},
};

const Action* findAction(std::string_view name) {
    for (const auto& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

// The acting player comes from the token alone.
int authenticate(Connection& conn, const Value& req, int64_t now, int64_t& uid) {
    auto it = req.FindMember("__token");
    if (it == req.MemberEnd()) return kTokenInvalid;
    if (!it->value.IsString()) return kBadMember;
    std::string_view token(it->value.GetString(), it->value.GetStringLength());
    if (token.size() != 32) return kTokenInvalid;
    auto q =
        conn.query("SELECT t.uid, t.expires, a.banned FROM tokens t JOIN accounts a ON a.uid = t.uid WHERE t.hash = ?");
    q.bindBlob(1, tokenHash(token));
    if (!q.step() || q.integer(1) <= now) return kTokenInvalid;
    uid = q.integer(0);
    return q.integer(2) != 0 ? kAccountBanned : kOk;
}

}  // namespace

GameService::GameService(ServiceOptions options) : options_(std::move(options)) {
    uint64_t seed = options_.randomSeed;
    // The picker's seed comes from the same source as the tokens: std::random_device can throw
    // where no device is available, and the clock still gives a usable seed if OpenSSL cannot.
    if (seed == 0 && RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed) != 1)
        seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    random_.seed(seed);
    int connections = options_.dbPath == ":memory:" ? 1 : options_.connections;
    pool_ = std::make_unique<ConnectionPool>(options_.dbPath, connections);
    auto conn = pool_->acquire();
    createSchema(*conn);
    try {
        auto q = conn->query("DELETE FROM tokens WHERE expires <= ?");
        q.bind(1, now()).run();
    } catch (const DbConflict&) {
        // Another process's writer held some of them: sign-ins prune a player's own anyway.
    } catch (const DbLockTimeout&) {
        // The same.
    }
}

GameService::~GameService() = default;

int64_t GameService::now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint64_t GameService::randomBelow(uint64_t bound) {
    if (bound == 0) return 0;
    std::lock_guard lock(randomMutex_);
    return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random_);
}

void GameService::logResult(std::string_view action, int state, int64_t uid) {
    if (options_.log) options_.log(action, state, uid);
}

std::string GameService::reject(int state) {
    logResult("-", state, 0);
    return "{\"__state\":" + std::to_string(state) + "}";
}

std::string GameService::handle(std::string_view body) {
    if (body.size() > options_.maxBody) return reject(kBodyTooLarge);
    auto decoded = urlDecode(body);
    if (!decoded) return reject(kMalformedRequest);
    // Read once, in place, each text checked as it is read: the escapes of JSON can still spell a
    // lone surrogate or a NUL, which the back ends would store differently or not at all.
    rapidjson::Document request;
    bool storable = true;
    auto check = [&storable](const char* text, rapidjson::SizeType length) {
        storable = storable && storableText({text, length});
        return true;
    };
    if (!engine::json::parseInPlace(request, decoded->data(), check) || !request.IsObject())
        return reject(kMalformedRequest);
    if (!storable) {
        // Bytes that are no UTF-8 as they came make the request unreadable; what only the escapes
        // spell is a bad member, told below once the action is known.
        rapidjson::Document again;
        if (!engine::json::parse<kParseFlags>(again, *urlDecode(body))) return reject(kMalformedRequest);
    }
    const Value& root = request;
    auto action = root.FindMember("__action");
    auto version = root.FindMember("__clientVersion");
    if (action == root.MemberEnd() || !action->value.IsString() || version == root.MemberEnd() ||
        !version->value.IsInt64())
        return reject(kBadMember);
    const Action* known = findAction(std::string_view(action->value.GetString(), action->value.GetStringLength()));
    if (!known) return reject(kUnknownAction);

    rapidjson::Document reply;
    std::string written;
    int state = kServerError;
    int64_t uid = 0;
    if (!storable) {
        logResult(known->name, kBadMember, 0);
        return "{\"__state\":" + std::to_string(kBadMember) + "}";
    }
    try {
        auto conn = pool_->acquire();
        // A pooled link the database ended while it was idle (a restart, a fail-over) shows only
        // when it is used: made again, the action runs once more on it. What failed there was
        // rolled back with the lost session, unless its COMMIT was already on its way.
        // A transaction another got ahead of (a key taken meanwhile, a deadlock broken) left
        // nothing behind and runs again, a few times at most.
        int conflicts = 0;
        for (bool retried = false;;) {
            reply.SetObject();
            reply.AddMember("__state", Value(static_cast<int>(kOk)), reply.GetAllocator());
            written.clear();
            Context ctx{*this, *conn, request, reply, written, 0};
            try {
                state = kOk;
                if (known->run != signIn) state = authenticate(*conn, request, now(), ctx.uid);
                if (state == kOk) state = known->run(ctx);
                uid = ctx.uid;
                break;
            } catch (const DbConflict&) {
                if (++conflicts > kConflictRetries) throw;
            } catch (const DbError&) {
                if (retried || conn->committing() || conn->recover() != Backend::Link::Renewed) throw;
                retried = true;
            }
        }
    } catch (const std::exception&) {
        state = kServerError;
    }
    logResult(known->name, state, uid);
    if (state != kOk) return "{\"__state\":" + std::to_string(state) + "}";
    if (!written.empty()) return written;
    return toJson(reply);
}

}  // namespace wareloft::server
