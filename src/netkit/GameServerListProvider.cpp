/*
 * Builds an address from the base URL, the market channel and a file name, fetches it through
 * QDHttpClient and turns the JSON reply into GameServer values. A getter stores its call-back in a
 * new GameServerListProviderCB and passes it to fetch, which takes over the getter's reference.
 * listCB or serverCB later receives the response and runs the stored call-back. The last chosen
 * server takes a separate path, straight to and from the settings.
 */
#include "netkit/GameServerListProvider.h"

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Settings.h"
#include "kit/MarketChannelConfMgr.h"
#include "netkit/QDHttpClient.h"

namespace {

const char* kTag = "GameServerList";

// A missing member and one that is not a text both give an empty string. The explicit length keeps
// a NUL inside the text.
std::string text(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString()) return {};
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// IsInt holds only for whole numbers within 32 bits, so 8080.0, "8080" and 3000000000 all give
// def.
int32_t integer(const rapidjson::Value& object, const char* name, int32_t def) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : def;
}

}  // namespace

GameServer GameServer::emptyEntry() {
    GameServer s;
    s.id = 0;
    s.port = 0;
    s.state = NORMAL;
    return s;
}

// The match is exact: "busy" gives 1, but "Busy" gives UNKNOWN, as does a reply without a state.
int32_t GameServer::stateFromText(const std::string& t) {
    if (t == "normal") return NORMAL;
    if (t == "busy") return BUSY;
    if (t == "overload") return OVERLOAD;
    if (t == "full") return FULL;
    if (t == "down") return DOWN;
    return UNKNOWN;
}

bool GameServer::fromJson(const rapidjson::Value& value, GameServer& out) {
    if (!value.IsObject()) return false;
    // Missing members do not fail the entry: {"id":7} succeeds with id 7, empty texts, port -1 and
    // state UNKNOWN.
    GameServer s;
    s.id = integer(value, "id", -1);
    s.name = text(value, "name");
    s.host = text(value, "host");
    s.port = integer(value, "port", -1);
    s.state = stateFromText(text(value, "state"));
    out = std::move(s);
    return true;
}

std::string GameServer::toString() const {
    return "id : " + std::to_string(id) + ", name : " + name + ", host : " + host + ", port : " + std::to_string(port) +
           ", state : " + std::to_string(state);
}

void GameServerListProviderCB::listCB(QDHttpClient*, QDHttpResponse* response) {
    std::vector<GameServer> servers;
    rapidjson::Document doc;
    if (!QDHttpUtils::parseResponseToJsonDoc(response, doc)) {
        if (listCallback) listCallback(false, servers);
        return;
    }
    // A reply that parses but has no "servers" array still counts as a success, with an empty
    // list.
    if (doc.IsObject()) {
        auto it = doc.FindMember("servers");
        if (it != doc.MemberEnd() && it->value.IsArray()) {
            for (const auto& element : it->value.GetArray()) {
                GameServer s;
                // One element that is not an object fails the whole reply, and the entries read
                // before it are handed over with the false flag. Callers have to go by the flag,
                // not by the list's size.
                if (!GameServer::fromJson(element, s)) {
                    if (listCallback) listCallback(false, servers);
                    return;
                }
                servers.push_back(std::move(s));
            }
        }
    }
    if (listCallback) listCallback(true, servers);
}

void GameServerListProviderCB::serverCB(QDHttpClient*, QDHttpResponse* response) {
    GameServer s = GameServer::emptyEntry();
    rapidjson::Document doc;
    // The order matters: the response is tested for null before its code is read, and doc is
    // parsed before fromJson looks at it.
    bool ok = response && response->getResponseCode() != 404 && QDHttpUtils::parseResponseToJsonDoc(response, doc) &&
              GameServer::fromJson(doc, s);
    if (!ok) s = GameServer::emptyEntry();
    if (serverCallback) serverCallback(ok, s);
}

void GameServerListProvider::fetch(const std::string& file, GameServerListProviderCB* holder, bool list) {
    std::string url = _baseUrl + "/" + QD::MarketChannelConfMgr::getInstance()->getMarketChannelName() + "/" + file;
    // The limit covers the whole address, channel and file name included: 255 characters pass, 256
    // do not.
    if (url.size() > kMaxUrl) {
        // Too long for the host's addresses: the answer is a failure, on a later frame like any other.
        engine::logTag(engine::LogLevel::Warn, kTag, "address longer than %zu characters refused", kMaxUrl);
        // This task carries the holder's reference, so it must release the holder after the
        // call-back.
        engine::MainThread::post([holder, list] {
            if (list && holder->listCallback) holder->listCallback(false, {});
            if (!list && holder->serverCallback) holder->serverCallback(false, GameServer::emptyEntry());
            holder->release();
        });
        return;
    }
    auto* request = QDHttpRequest::make();
    request->setUrl(url);
    request->setResponseCallback(holder, list ? httpresponse_selector(GameServerListProviderCB::listCB)
                                              : httpresponse_selector(GameServerListProviderCB::serverCB));
    // The request has retained the holder by now. Released before setResponseCallback, the holder
    // could be destroyed while the request still needs it.
    holder->release();
    QDHttpClient::getInstance()->send(request);
    // send retains what it queues, so the reference from make can go.
    request->release();
}

void GameServerListProvider::getGameServerList(GameServerListProviderCB::ListCallback callback) {
    auto* holder = new GameServerListProviderCB;
    holder->listCallback = std::move(callback);
    fetch("serverlist.json", holder, true);
}

void GameServerListProvider::getGameServer(int id, GameServerListProviderCB::ServerCallback callback) {
    auto* holder = new GameServerListProviderCB;
    holder->serverCallback = std::move(callback);
    fetch("server-" + std::to_string(id) + ".json", holder, false);
}

void GameServerListProvider::getRecommandGameServer(GameServerListProviderCB::ServerCallback callback) {
    auto* holder = new GameServerListProviderCB;
    holder->serverCallback = std::move(callback);
    fetch("recommand.json", holder, false);
}

// With nothing saved this gives id -1 and port -1, unlike emptyEntry, whose id and port are 0.
GameServer GameServerListProvider::getLastChooseServer() const {
    auto& settings = engine::Settings::instance();
    GameServer s;
    s.id = settings.getInt("serverId", -1);
    s.name = settings.getString("serverName", "");
    s.host = settings.getString("serverHost", "");
    s.port = settings.getInt("serverPort", -1);
    return s;
}

// The keys and their types must stay in step with getLastChooseServer.
void GameServerListProvider::saveChooseServer(const GameServer& server) {
    auto& settings = engine::Settings::instance();
    settings.setInt("serverId", server.id);
    settings.setString("serverName", server.name);
    settings.setString("serverHost", server.host);
    settings.setInt("serverPort", server.port);
}
