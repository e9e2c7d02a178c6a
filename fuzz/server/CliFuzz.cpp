// What the operator feeds the server: a --seed document and the admin command. The first
// byte picks: even, the rest is a seed document applied to the store; odd, it is the admin
// command's words after "--db STORE --create", split at NUL, so the rewards' JSON and the
// words around it are reached alike. What a seed or a new reward takes must be servable: the
// first player's compensations, a gift code just added or seeded, the friends' and the random
// players' snapshots all answer 200.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzWorld.h"
#include "server/Cli.h"

using namespace wareloft::server;

namespace {

int call(GameService& service, const std::string& token, const char* action, const std::string* gift = nullptr) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> out(text);
    out.StartObject();
    if (gift) {
        out.Key("saveStr");
        out.String(gift->data(), static_cast<rapidjson::SizeType>(gift->size()));
    }
    out.Key("__action");
    out.String(action);
    out.Key("__token");
    out.String(token.c_str());
    out.Key("__clientVersion");
    out.Int(1);
    out.EndObject();
    rapidjson::Document reply;
    reply.Parse(service.handle(urlEncode(std::string(text.GetString(), text.GetSize()))).c_str());
    return reply.IsObject() && reply.HasMember("__state") && reply["__state"].IsInt() ? reply["__state"].GetInt() : -1;
}

void expectServable(const std::set<std::string>& gifts) {
    fuzz::World& w = fuzz::world();
    GameService& service = *w.service;
    for (const char* action : {"compensate.getCompensate", "friends.getFriendsSnapshot", "user.getRandomUserSnapshots",
                               "mining.getFriendsMining"})
        if (call(service, w.token, action) != 200) __builtin_trap();
    for (const std::string& code : gifts)
        if (call(service, w.token, "gift.getReward", &code) != 200) __builtin_trap();
}

// The codes of a seed's gifts, once it has been taken whole.
std::set<std::string> seededGifts(const std::string& json) {
    std::set<std::string> codes;
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (!doc.IsObject() || !doc.HasMember("gifts") || !doc["gifts"].IsArray()) return codes;
    for (const auto& g : doc["gifts"].GetArray())
        if (g.IsObject() && g.HasMember("code") && g["code"].IsString())
            codes.emplace(g["code"].GetString(), g["code"].GetStringLength());
    return codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::World& w = fuzz::world();
    w.reset();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        try {
            applySeed(*w.keeper, rest, w.options.clock(), w.options);
        } catch (const std::runtime_error&) {
            return 0;
        }
        w.changed();
        expectServable(seededGifts(rest));
        return 0;
    }
    std::vector<std::string> args = {"--db", fuzz::kStore, "--create"};
    for (size_t at = 0;;) {
        size_t end = rest.find('\0', at);
        args.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::ostringstream out, err;
    int status = runAdmin(args, out, err);
    if (status < 0 || status > 2) __builtin_trap();
    // A ban or expired tokens rightly shut the first player out.
    if (status != 0 || (args[3] != "add-gift" && args[3] != "add-compensation")) return 0;
    std::set<std::string> gifts;
    if (args[3] == "add-gift") gifts.insert(args[4]);
    expectServable(gifts);
    return 0;
}
