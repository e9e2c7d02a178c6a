#include "server/Records.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <vector>

#include "engine/JsonRead.h"
#include "server/GameService.h"
#include "server/ResultCodes.h"

namespace wareloft::server {

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
constexpr int kMaxSnapshotDepth = 32;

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

}  // namespace

bool storableText(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char lead = *p++;
        if (lead < 0x80) {
            if (lead == 0) return false;
            continue;
        }
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (more < 0 || lead > 0xF4 || end - p < more) return false;
        uint32_t code = lead & (0x3F >> more);
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            code = (code << 6) | (*p & 0x3F);
        }
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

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

Account findOrCreateAccount(Connection& conn, AccountKind kind, std::string_view marketName,
                            std::string_view ident, int64_t now) {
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
        auto q = conn.query("SELECT MAX(uid) FROM accounts");
        account.uid = q.step() && !q.isNull(0) ? std::max(kFirstUid, q.integer(0) + 1) : kFirstUid;
    }
    if (account.uid == kDefaultMinerUid) ++account.uid;
    auto q = conn.query("INSERT INTO accounts (uid, kind, mname, ident, created) VALUES (?, ?, ?, ?, ?)");
    q.bind(1, account.uid).bind(2, static_cast<int64_t>(kind)).bind(3, marketName).bind(4, ident).bind(5, now).run();
    return account;
}

int buildSnapshot(const rapidjson::Value& in, std::string_view saveText, int64_t uid, size_t maxSave,
                  size_t maxSnapshot, std::string& out) {
    if (saveText.size() > maxSave) return kSaveTooLarge;
    rapidjson::Document save;
    if (!engine::json::parse<kParseFlags>(save, saveText) || !save.IsObject()) return kSaveInvalid;
    const rapidjson::Value& saveRoot = save;
    int64_t deep = 0;
    if (auto mining = saveRoot.FindMember("mining"); mining != saveRoot.MemberEnd() && mining->value.IsObject()) {
        auto d = mining->value.FindMember("deep");
        if (d != mining->value.MemberEnd() && d->value.IsInt()) deep = std::max(0, d->value.GetInt());
    }

    if (!in.IsObject()) return kSaveInvalid;
    auto profile = in.FindMember("profile");
    if (profile == in.MemberEnd() || !profile->value.IsObject()) return kSaveInvalid;
    if (!withinDepth(in, kMaxSnapshotDepth)) return kSaveInvalid;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& m : in.GetObject()) {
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
    if (buffer.GetSize() > maxSnapshot) return kSaveTooLarge;
    out.assign(buffer.GetString(), buffer.GetSize());
    return kOk;
}

void storeSave(Connection& conn, int64_t uid, std::string_view snapshot, std::string_view saveText, int64_t now) {
    {
        auto q = conn.query(
            "INSERT INTO snapshots (uid, snapshot, updated) VALUES (?, ?, ?) "
            "ON CONFLICT (uid) DO UPDATE SET snapshot = excluded.snapshot, updated = excluded.updated");
        q.bind(1, uid).bind(2, snapshot).bind(3, now).run();
    }
    auto q = conn.query(
        "INSERT INTO saves (uid, save) VALUES (?, ?) ON CONFLICT (uid) DO UPDATE SET save = excluded.save");
    q.bind(1, uid).bind(2, saveText).run();
}

bool normaliseRewards(std::string_view json, std::string& out) {
    rapidjson::Document doc;
    if (!engine::json::parse<kParseFlags>(doc, json)) return false;
    if (doc.IsObject()) {
        rapidjson::Value one(rapidjson::kObjectType);
        one = static_cast<rapidjson::Value&>(doc).Move();
        doc.SetArray();
        doc.PushBack(one, doc.GetAllocator());
    }
    if (!doc.IsArray()) return false;
    for (const auto& reward : doc.GetArray()) {
        if (!reward.IsObject()) return false;
        for (const char* key : {"type", "cfgid", "count"}) {
            auto it = reward.FindMember(key);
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
