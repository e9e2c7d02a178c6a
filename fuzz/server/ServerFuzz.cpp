// Request decoding and dispatch. The first byte picks the form of the rest: even, the
// raw body as it arrives; odd, JSON text in which "@T" becomes a valid token and "@U"
// the uid of a friend with a save, URL-encoded the way the client does it, so the
// actions themselves are reached. Every reply must be one JSON object with an integer
// "__state" other than the client's own 505.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzWorld.h"

using namespace wareloft::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::World& w = fuzz::world();
    w.reset();
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body =
        data[0] & 1 ? urlEncode(fuzz::replaceAll(fuzz::replaceAll(rest, "@T", w.token), "@U", w.friendUid)) : rest;
    rapidjson::Document d;
    d.Parse(w.service->handle(body).c_str());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("__state") || !d["__state"].IsInt() ||
        d["__state"].GetInt() == 505)
        __builtin_trap();
    return 0;
}
