/*
 * Validates, converts and stores what the server keeps for each player: the account row, the full
 * save text, the smaller snapshot derived from it, and reward lists. A save passes through
 * buildSnapshot(), which checks it and makes the snapshot, then storedSave(), which turns the text
 * into a JSON string literal; storeSave() writes both, and appendStoredSave() puts the literal
 * back into a reply without escaping it again. Text checks are separate functions, and
 * buildSnapshot() relies on them having run already. The functions share no mutable state; the
 * database connection and the output strings come from the caller.
 */
#include "server/Records.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/JsonRead.h"
#include "server/GameService.h"
#include "server/ResultCodes.h"
#include "server/ByteScan.h"

namespace wareloft::server {

namespace {

// Iterative parsing keeps the nesting on the heap, so deeply nested input cannot exhaust the call
// stack; encoding validation makes malformed UTF-8 inside strings a parse error.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
constexpr int kMaxSnapshotDepth = 32;

// Walks with its own stack instead of recursion, so the check itself is not at risk from the depth
// it measures. The root counts as 1 and scalars count too: {"a":[1]} has depth 3.
bool withinDepth(const rapidjson::Value& root, int maxDepth) {
    std::vector<std::pair<const rapidjson::Value*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth) return false;
        if (value->IsObject()) {
            for (const auto& m : value->GetObject()) stack.emplace_back(&m.value, depth + 1);
        } else if (value->IsArray()) {
            for (const auto& e : value->GetArray()) stack.emplace_back(&e, depth + 1);
        }
    }
    return true;
}

// Reads a save for what the snapshot takes from it: whether it is an object, and its
// "mining"."deep" where that is an integer, as a document's first members of those names give it.
struct SaveReading {
    // Set only when the root value is an object; a root array or scalar leaves it false, and
    // buildSnapshot() then refuses the save.
    bool object = false;
    int64_t deep = 0;

    bool Null() { return value(); }
    bool Bool(bool) { return value(); }
    bool Int(int i) { return value(i); }
    // RapidJSON reports non-negative integers here, so an ordinary depth arrives through this
    // handler. Anything above INT32_MAX is treated like a non-integer and leaves deep as it was.
    bool Uint(unsigned u) { return u <= static_cast<unsigned>(INT32_MAX) ? value(static_cast<int>(u)) : value(); }
    bool Int64(int64_t) { return value(); }
    bool Uint64(uint64_t) { return value(); }
    bool Double(double) { return value(); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return value(); }
    bool String(const char*, rapidjson::SizeType, bool) { return value(); }
    // The seen flags make the first member of a name final, even when its value is unusable:
    // {"mining":{"deep":"x","deep":5}} gives 0. The depth tests keep out the same names nested
    // elsewhere.
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        std::string_view name(s, n);
        if (depth_ == 1 && !miningSeen_ && name == "mining") {
            miningSeen_ = true;
            next_ = Next::Mining;
        } else if (depth_ == 2 && inMining_ && !deepSeen_ && name == "deep") {
            deepSeen_ = true;
            next_ = Next::Deep;
        }
        return true;
    }
    bool StartObject() {
        if (depth_ == 0) object = true;
        // Only an object can open "mining"; if its value is an array or a scalar, inMining_ stays
        // false and no "deep" below it counts.
        if (next_ == Next::Mining) inMining_ = true;
        next_ = Next::Other;
        ++depth_;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        // Back at depth 1 a member of the root has just closed, so a later sibling's "deep" is not
        // mistaken for the one in "mining".
        if (--depth_ == 1) inMining_ = false;
        return true;
    }
    bool StartArray() {
        next_ = Next::Other;
        ++depth_;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return true;
    }

private:
    enum class Next { Other, Mining, Deep };
    // Each scalar ends here and uses up next_, so a key's mark applies to its own value alone. For
    // {"mining":{"deep":7}} the second key sets Next::Deep and the 7 is stored; a negative number
    // becomes 0.
    bool value(std::optional<int> integer = std::nullopt) {
        if (next_ == Next::Deep && integer) deep = std::max(0, *integer);
        next_ = Next::Other;
        return true;
    }

    // Containers open at this moment, arrays included: 1 among the root's members, 2 inside one of
    // their values.
    int depth_ = 0;
    bool miningSeen_ = false, inMining_ = false, deepSeen_ = false;
    Next next_ = Next::Other;
};

}  // namespace

// Accepts well-formed UTF-8 without a NUL byte; empty text passes, and other control characters do
// too.
bool storableText(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        p += bytes::asciiPlain(p, static_cast<size_t>(end - p));
        if (p == end) break;
        unsigned char lead = *p++;
        if (lead < 0x80) {
            if (lead == 0) return false;
            continue;
        }
        // The lead byte tells how many continuation bytes follow; 0x80 to 0xBF cannot start a
        // character and gives -1. The length test comes before the loop, so a character cut off at
        // the end is refused without reading past it.
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (more < 0 || lead > 0xF4 || end - p < more) return false;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 more bytes. E2
        // 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        uint32_t code = lead & (0x3F >> more);
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3F);
        }
        // The least code that needs each length, indexed by the continuation count. C0 80 decodes
        // to 0, below 0x80, and is refused as overlong; surrogates are refused as well.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

// Applies storableText() to member names as well as string values, at every level.
bool storableStrings(const rapidjson::Value& root) {
    std::vector<const rapidjson::Value*> stack{&root};
    while (!stack.empty()) {
        const rapidjson::Value* value = stack.back();
        stack.pop_back();
        if (value->IsString()) {
            if (!storableText({value->GetString(), value->GetStringLength()})) return false;
        } else if (value->IsObject()) {
            for (const auto& m : value->GetObject()) {
                if (!storableText({m.name.GetString(), m.name.GetStringLength()})) return false;
                stack.push_back(&m.value);
            }
        } else if (value->IsArray()) {
            for (const auto& e : value->GetArray()) stack.push_back(&e);
        }
    }
    return true;
}

Account findOrCreateAccount(Connection& conn, AccountKind kind, std::string_view marketName, std::string_view ident,
                            int64_t now) {
    Account account;
    auto find = [&] {
        auto q = conn.query("SELECT uid, banned FROM accounts WHERE kind = ? AND mname = ? AND ident = ?");
        q.bind(1, static_cast<int64_t>(kind)).bind(2, marketName).bind(3, ident);
        if (!q.step()) return false;
        account.uid = q.integer(0);
        account.banned = q.integer(1) != 0;
        return true;
    };
    if (find()) return account;
    // Looked for again under the lock: another writer may have made it meanwhile.
    conn.backend().lockNewAccounts();
    if (find()) return account;
    {
        // The highest uid is read after lockNewAccounts(), since two writers reading the same
        // maximum would choose the same uid. On an empty table MAX gives a NULL row, and numbering
        // starts at kFirstUid.
        auto q = conn.query("SELECT MAX(uid) FROM accounts");
        account.uid = q.step() && !q.isNull(0) ? std::max(kFirstUid, q.integer(0) + 1) : kFirstUid;
    }
    // Steps over the reserved uid: after 19910423 the next account gets 19910425.
    if (account.uid == kDefaultMinerUid) ++account.uid;
    auto q = conn.query("INSERT INTO accounts (uid, kind, mname, ident, created) VALUES (?, ?, ?, ?, ?)");
    q.bind(1, account.uid).bind(2, static_cast<int64_t>(kind)).bind(3, marketName).bind(4, ident).bind(5, now).run();
    return account;
}

// Returns kOk or the code of the first check that fails; out is assigned only on success.
int buildSnapshot(const rapidjson::Value& in, std::string_view saveText, int64_t uid, size_t maxSave,
                  size_t maxSnapshot, std::string& out) {
    if (saveText.size() > maxSave) return kSaveTooLarge;
    // Read through once for what the snapshot takes, on a copy decoded in place: the save itself is
    // stored as it came. Its characters were checked with the request's.
    SaveReading save;
    std::string scratch(saveText);
    if (!engine::json::readInPlace(scratch.data(), save) || !save.object) return kSaveInvalid;
    int64_t deep = save.deep;

    if (!in.IsObject()) return kSaveInvalid;
    auto profile = in.FindMember("profile");
    if (profile == in.MemberEnd() || !profile->value.IsObject()) return kSaveInvalid;
    // Must come before the members are written: Accept() recurses once per level, so this bounds
    // its use of the call stack.
    if (!withinDepth(in, kMaxSnapshotDepth)) return kSaveInvalid;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& m : in.GetObject()) {
        // Only top-level members are dropped; the same names deeper down are copied. Without this,
        // the uid and deep written below would appear twice.
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        // Who the snapshot belongs to and how deep they dug is the server's to say.
        if (name == "uid" || name == "deep" || name == "expire") continue;
        writer.Key(m.name.GetString(), m.name.GetStringLength());
        m.value.Accept(writer);
    }
    writer.Key("uid");
    writer.Int64(uid);
    writer.Key("deep");
    writer.Int64(deep);
    writer.EndObject();
    // Measured on the finished text, so the server's own two members count towards the limit.
    if (buffer.GetSize() > maxSnapshot) return kSaveTooLarge;
    out.assign(buffer.GetString(), buffer.GetSize());
    return kOk;
}

namespace {

// What RapidJSON's writer puts after a backslash for each byte it escapes; 0 where it copies it.
constexpr auto kEscapes = [] {
    struct Table {
        char of[256];
    } t{};
    // All control bytes get the long form first; the loop after it then overwrites the five that
    // have a short one.
    for (int c = 0; c < 0x20; ++c) t.of[c] = 'u';
    for (char c : {'b', 't', 'n', 'f', 'r'}) {
        char control = c == 'b' ? '\b' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'f' ? '\f' : '\r';
        t.of[static_cast<unsigned char>(control)] = c;
    }
    t.of[static_cast<unsigned char>('"')] = '"';
    t.of[static_cast<unsigned char>('\\')] = '\\';
    return t;
}();

}  // namespace

// The text must not point into out, because the resize may move out's buffer while p still refers
// to the old one.
void appendJsonString(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Sized first, then written without a check per byte: a save is some 50 KB, and a snapshot
    // has a quote every few bytes.
    size_t size = n + 2;
    size_t i = 0;
#if defined(__SSE2__)
    for (; n - i >= 16; i += 16) {
        for (unsigned mask = bytes::jsonEscapes(p + i); mask != 0; mask &= mask - 1)
            size += kEscapes.of[p[i + static_cast<size_t>(__builtin_ctz(mask))]] == 'u' ? 5 : 1;
    }
#endif
    for (size_t k = i; k < n; ++k) size += kEscapes.of[p[k]] == 0 ? 0 : kEscapes.of[p[k]] == 'u' ? 5 : 1;

    size_t start = out.size();
    out.resize(start + size);
    char* to = out.data() + start;
    *to++ = '"';
    auto escape = [&to](unsigned char c) {
        char e = kEscapes.of[c];
        *to++ = '\\';
        *to++ = e;
        if (e == 'u') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            *to++ = '0';
            *to++ = '0';
            *to++ = kHex[c >> 4];
            *to++ = kHex[c & 15];
        }
    };
    i = 0;
#if defined(__SSE2__)
    // A block with escapes in it goes as runs between them: a snapshot has a quote every few bytes.
    for (; n - i >= 16; i += 16) {
        size_t from = i;
        for (unsigned mask = bytes::jsonEscapes(p + i); mask != 0; mask &= mask - 1) {
            size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            std::memcpy(to, p + from, at - from);
            to += at - from;
            escape(p[at]);
            from = at + 1;
        }
        // Copies what follows the block's last escape; in a block without any, from is still i and
        // all 16 bytes go at once.
        std::memcpy(to, p + from, i + 16 - from);
        to += i + 16 - from;
    }
#endif
    for (; i < n; ++i) {
        if (kEscapes.of[p[i]] == 0) {
            *to++ = static_cast<char>(p[i]);
        } else {
            escape(p[i]);
        }
    }
    *to = '"';
}

std::string storedSave(std::string_view saveText) {
    std::string stored;
    appendJsonString(stored, saveText);
    return stored;
}

// Appends a complete JSON string whichever form was stored; an empty value takes the escaping
// branch and becomes a pair of quotes.
void appendStoredSave(std::string& out, std::string_view stored) {
    // A save stored before it was kept as its JSON string is its text itself, a JSON object: never
    // begun by a quote.
    if (!stored.empty() && stored.front() == '"') {
        out.append(stored);
    } else {
        appendJsonString(out, stored);
    }
}

// Replaces both rows of the uid or creates them. It opens no transaction itself, so the two writes
// succeed or fail together only inside one held by the caller.
void storeSave(Connection& conn, int64_t uid, std::string_view snapshot, std::string_view stored, int64_t now) {
    {
        auto q = conn.query(
            "INSERT INTO snapshots (uid, snapshot, updated) VALUES (?, ?, ?) "
            "ON CONFLICT (uid) DO UPDATE SET snapshot = excluded.snapshot, updated = excluded.updated");
        q.bind(1, uid).bind(2, snapshot).bind(3, now).run();
    }
    auto q =
        conn.query("INSERT INTO saves (uid, save) VALUES (?, ?) ON CONFLICT (uid) DO UPDATE SET save = excluded.save");
    q.bind(1, uid).bind(2, stored).run();
}

// Brings a reward list to one form, a compact array of flat objects, and leaves out untouched when
// it returns false. A lone {"type":1,"cfgid":2,"count":3} comes out as an array of that one
// object; an empty array is accepted.
bool normaliseRewards(std::string_view json, std::string& out) {
    rapidjson::Document doc;
    if (!engine::json::parse<kParseFlags>(doc, json)) return false;
    if (doc.IsObject()) {
        rapidjson::Value one(rapidjson::kObjectType);
        // The object is moved out before SetArray(), which would otherwise discard it; its memory
        // stays with the document's allocator, so it can be pushed back in.
        one = static_cast<rapidjson::Value&>(doc).Move();
        doc.SetArray();
        doc.PushBack(one, doc.GetAllocator());
    }
    if (!doc.IsArray()) return false;
    for (const auto& reward : doc.GetArray()) {
        if (!reward.IsObject()) return false;
        for (const char* key : {"type", "cfgid", "count"}) {
            auto it = reward.FindMember(key);
            // IsInt() holds only for numbers that fit 32 signed bits, so 1.0, "1" and 3000000000
            // are all refused.
            if (it == reward.MemberEnd() || !it->value.IsInt()) return false;
        }
        for (const auto& m : reward.GetObject())
            if (m.value.IsObject() || m.value.IsArray()) return false;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

}  // namespace wareloft::server
