#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

// The game's one way to its game server. Main thread only: sends each action in the server
// envelope through the engine's HTTP client, holds requests back while it signs in, signs in again
// and repeats a request answered 511, and drops every reply to a request sent before a reset.
//
//   rapidjson::Document members(rapidjson::kObjectType);
//   WeakClient::getInstance()->send("friends.getFriendsSnapshot", members,
//       [](int code, rapidjson::Document* reply) { ... reply may be null ... });
class WeakClient {
public:
    // The result code and the reply document, which lives only during the call and may be null.
    using Callback = std::function<void(int, rapidjson::Document*)>;

    struct RequestData {
        std::string url;
        std::unique_ptr<rapidjson::Document> document;
        std::string action;
        Callback callback;
        int32_t generation = 0;
        // Times the server refused the token for this request and it was sent again.
        int repeats = 0;
    };

    // A request refused with 511 is sent again after a new sign-in at most this often; a server
    // that keeps refusing must not keep the client signing in for ever.
    static constexpr int kMaxRepeats = 2;

    static WeakClient* getInstance();

    // Reads the server table ("release": URL -> module names), which replaces the one held unless
    // the file cannot be read, and sets the HTTP time-outs. 0.
    int init(const std::string& path);
    void send(const std::string& action, const rapidjson::Document& document, Callback callback);
    void signIn(Callback callback);
    void signOut(Callback callback);
    void reset();
    std::string getServerUrl(const std::string& action) const;

    void handleRequest(std::shared_ptr<RequestData> request);
    void processRequestQueue(int result, rapidjson::Document* document);

    static std::string stringifyBodyData(const RequestData& request);
    static std::string UrlEncode(const std::string& text);
    static std::string UrlDecode(const std::string& text);
    static char ToHex(unsigned char value);
    static unsigned char FromHex(unsigned char character);

    // Where the version sent as "__clientVersion" comes from: the package updater's record once it
    // is loaded. With no source, or before the updater has loaded, the version is 0, which the
    // server accepts.
    static void setVersionSource(std::function<int32_t()> source);

    // No game server to ask: the server table names none, or the server refused this device's
    // placeholder id. Requests are then answered 505 on a later frame, without a transfer, and
    // the client logs once that the game plays offline.
    bool isOffline() const;

    const std::string& getToken() const { return token; }
    int32_t getGeneration() const { return generation; }
    int32_t getClientVersion() const { return clientVersion; }
    std::size_t queuedCount() const { return requestQueue.size(); }
    bool isSigningIn() const { return signingIn != nullptr; }
    const std::map<std::string, std::vector<std::string>>& servers() const { return serverTable; }
    // Forgets the server table and a refused device id (a fresh process, for tests).
    void clearServerTable() {
        serverTable.clear();
        deviceRefused = false;
        offlineLogged = false;
    }

private:
    WeakClient() = default;
    void onResponse(const std::shared_ptr<RequestData>& request, engine::HttpResponse* response);
    void startSignIn(Callback callback, bool releasesQueue);
    void answerOffline(Callback callback);

    std::deque<std::shared_ptr<RequestData>> requestQueue;
    std::map<std::string, std::vector<std::string>> serverTable;
    RequestData* signingIn = nullptr;
    // Callers of "auth.signIn" while one was in flight, answered with its reply.
    std::vector<Callback> signInWaiters;
    std::string token;

public:
    // The player's server id from the last successful sign-in; 0 while there is none.
    int32_t uid = 0;

private:
    int32_t generation = 0;
    int32_t clientVersion = 0;
    // Until the next init: the server refused the placeholder device id.
    bool deviceRefused = false;
    bool offlineLogged = false;
};
