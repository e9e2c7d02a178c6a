#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The wire form of the game server: one POST per action, the action's members plus "__action",
// "__token" and "__clientVersion", URL-encoded; one JSON object back whose integer "__state" is
// the result.
namespace ServerEnvelope {

inline constexpr const char* kContentType = "Content-Type: application/json; charset=utf-8";
inline constexpr const char* kAction = "__action";
inline constexpr const char* kToken = "__token";
inline constexpr const char* kClientVersion = "__clientVersion";
inline constexpr const char* kState = "__state";
inline constexpr const char* kSignIn = "auth.signIn";
inline constexpr const char* kSignOut = "auth.signOut";

inline constexpr int kOk = 200;
inline constexpr int kUnreadable = 505;
inline constexpr int kTokenExpired = 511;
inline constexpr int kFatal = 512;
// The server refuses a sign-in without a device id of its own (the placeholder): this device plays offline.
inline constexpr int kNoDeviceId = 616;

// The text before the first "."; all of it when there is none.
std::string moduleOf(std::string_view action);

struct Reply {
    int state = kUnreadable;
    std::unique_ptr<rapidjson::Document> document;  // none for 505
};

// Only the body decides: an object with a 32-bit integer "__state" is handed on whole; anything
// else (empty, not JSON, not an object, "__state" missing, a string or a fraction) is 505.
Reply parseReply(std::string_view body);

}  // namespace ServerEnvelope
