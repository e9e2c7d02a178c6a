#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

class QDHttpClient;
class QDHttpResponse;

// One game server of the file host's list.
struct GameServer {
    enum State { NORMAL = 0, BUSY = 1, OVERLOAD = 2, FULL = 3, DOWN = 4, UNKNOWN = 5 };

    int32_t id = -1;
    std::string name;
    std::string host;
    int32_t port = -1;
    int32_t state = UNKNOWN;

    // What a failed request hands back: id 0, empty texts, port 0, state 0.
    static GameServer emptyEntry();
    // False (and the entry untouched) when the value is not an object.
    static bool fromJson(const rapidjson::Value& value, GameServer& out);
    static int32_t stateFromText(const std::string& text);
    std::string toString() const;
};

// One request's call-backs; the request holds it as its response target.
class GameServerListProviderCB : public engine::Object {
public:
    using ListCallback = std::function<void(bool, const std::vector<GameServer>&)>;
    using ServerCallback = std::function<void(bool, const GameServer&)>;

    const char* typeName() const override { return "GameServerListProviderCB"; }

    void listCB(QDHttpClient* client, QDHttpResponse* response);
    void serverCB(QDHttpClient* client, QDHttpResponse* response);

    ListCallback listCallback;
    ServerCallback serverCallback;
};

// Fetches the market channel's game-server list, one server or the recommended one from a static
// file host through the kit's HTTP client, and remembers the player's choice in the settings.
// Each call-back runs exactly once, on the main thread, never inside the call.
class GameServerListProvider {
public:
    static constexpr std::size_t kMaxUrl = 255;

    explicit GameServerListProvider(std::string baseUrl) : _baseUrl(std::move(baseUrl)) {}

    void getGameServerList(GameServerListProviderCB::ListCallback callback);
    void getGameServer(int id, GameServerListProviderCB::ServerCallback callback);
    void getRecommandGameServer(GameServerListProviderCB::ServerCallback callback);

    // Rebuilt from the settings; the state is not stored and reads UNKNOWN.
    GameServer getLastChooseServer() const;
    // Stored without a flush.
    void saveChooseServer(const GameServer& server);

    const std::string& getBaseUrl() const { return _baseUrl; }

private:
    void fetch(const std::string& file, GameServerListProviderCB* holder, bool list);

    std::string _baseUrl;
};
