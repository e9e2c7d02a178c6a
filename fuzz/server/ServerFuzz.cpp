// Request decoding and dispatch. The first byte picks the form of the rest: even, the
// raw body as it arrives; odd, JSON text in which "@T" becomes a valid token and "@U"
// the uid of a friend with a save, URL-encoded the way the client does it, so the
// actions themselves are reached. Every reply must be one JSON object with an integer
// "__state" other than the client's own 505.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/GameService.h"
#include "server/UrlCodec.h"

using namespace wareloft::server;

namespace {

struct World {
    std::unique_ptr<GameService> service;
    std::string token;
    std::string friendUid;
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

World& world() {
    static World w = [] {
        World w;
        ServiceOptions options;
        options.dbPath = ":memory:";
        options.clock = [] { return int64_t{1'800'000'000}; };
        options.randomSeed = 1;
        options.maxBody = 256 * 1024;
        options.maxSave = 64 * 1024;
        w.service = std::make_unique<GameService>(options);
        auto signIn = [&](const char* did, std::string& uid) {
            rapidjson::Document d;
            d.Parse(w.service->handle(urlEncode(std::string("{\"did\":\"") + did +
                                                "\",\"__action\":\"auth.signIn\",\"__clientVersion\":1}"))
                        .c_str());
            uid = std::to_string(d["uid"].GetInt64());
            return std::string(d["token"].GetString());
        };
        std::string myUid;
        w.token = signIn("fuzz-me", myUid);
        std::string friendToken = signIn("fuzz-friend", w.friendUid);
        w.service->handle(urlEncode(
            "{\"snapshot\":{\"score\":1,\"profile\":{}},\"saveStr\":\"{\\\"mining\\\":{\\\"deep\\\":3}}\","
            "\"__action\":\"user.uploadSave\",\"__token\":\"" + friendToken + "\",\"__clientVersion\":1}"));
        w.service->handle(urlEncode("{\"friendId\":" + w.friendUid + ",\"__action\":\"friends.addFriend\",\"__token\":\"" +
                                    w.token + "\",\"__clientVersion\":1}"));
        return w;
    }();
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = world();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body;
    if (data[0] & 1) {
        body = urlEncode(replaceAll(replaceAll(rest, "@T", w.token), "@U", w.friendUid));
    } else {
        body = rest;
    }
    std::string reply = w.service->handle(body);
    rapidjson::Document d;
    d.Parse(reply.c_str());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("__state") || !d["__state"].IsInt() ||
        d["__state"].GetInt() == 505)
        __builtin_trap();
    return 0;
}
