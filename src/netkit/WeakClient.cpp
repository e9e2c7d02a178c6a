/*
 * Posts game actions to their server as URL-encoded JSON and holds them in a queue while there is
 * no token. send builds a request, handleRequest transfers it, and onResponse answers its caller,
 * finishes a sign-in, or queues the request again behind a new sign-in when the token was refused.
 * The sign-in's call-back stores the token and uid, answers those who waited, then lets
 * processRequestQueue send or fail the queue. All these steps compare generation, which reset
 * raises to make older replies and posted answers void.
 */
#include "netkit/WeakClient.h"

#include <utility>

#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/IDGenerator.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "kit/UserCenter.h"
#include "netkit/ServerEnvelope.h"

namespace {

const char* kTag = "WeakClient";

// Held outside the client, so a source can be set before getInstance has made the client.
std::function<int32_t()>& versionSource() {
    static std::function<int32_t()> source;
    return source;
}

// Name and value are copied into the document's own allocator, so the document does not depend on
// the caller's strings. The explicit length keeps a value with a zero byte inside whole.
void addString(rapidjson::Document& doc, const char* name, const std::string& value) {
    doc.AddMember(rapidjson::Value(name, doc.GetAllocator()),
                  rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), doc.GetAllocator()),
                  doc.GetAllocator());
}

void addInt(rapidjson::Document& doc, const char* name, int32_t value) {
    doc.AddMember(rapidjson::Value(name, doc.GetAllocator()), rapidjson::Value(value), doc.GetAllocator());
}

// AddMember does not look for an existing name. A caller's member under one of these names would
// therefore stand in the body twice, and FindMember in processRequestQueue would renew the
// caller's token instead of the client's.
bool isEnvelopeMember(const rapidjson::Value& name) {
    std::string_view n(name.GetString(), name.GetStringLength());
    return n == ServerEnvelope::kAction || n == ServerEnvelope::kToken || n == ServerEnvelope::kClientVersion;
}

}  // namespace

WeakClient* WeakClient::getInstance() {
    static WeakClient* instance = new WeakClient;
    return instance;
}

void WeakClient::setVersionSource(std::function<int32_t()> source) { versionSource() = std::move(source); }

int WeakClient::init(const std::string& path) {
    // A new start-up series asks again: the device may have its id by now.
    deviceRefused = false;
    offlineLogged = false;
    auto doc = JsonLoader::parse(path);
    if (!doc) {
        engine::logTag(engine::LogLevel::Warn, kTag, "server table %s unreadable, table unchanged", path.c_str());
    } else if (doc->IsObject()) {
        // The table read is the whole table: a server it no longer names must not keep answering
        // because its URL sorts first.
        std::map<std::string, std::vector<std::string>> table;
        auto release = doc->FindMember("release");
        if (release != doc->MemberEnd() && release->value.IsObject()) {
            for (auto& server : release->value.GetObject()) {
                // The entry is made even when the value is not an array. Such a server has no
                // modules, so getServerUrl never picks it and isOffline does not count it.
                auto& modules = table[std::string(server.name.GetString(), server.name.GetStringLength())];
                if (!server.value.IsArray()) continue;
                for (auto& module : server.value.GetArray()) {
                    if (module.IsString()) modules.emplace_back(module.GetString(), module.GetStringLength());
                }
            }
        }
        serverTable = std::move(table);
    }
    // Before the package updater has loaded its record this is 0; the server accepts it.
    clientVersion = versionSource() ? versionSource()() : 0;
    engine::HttpClient::instance().setConnectTimeout(5);
    engine::HttpClient::instance().setReadTimeout(60);
    return 0;
}

bool WeakClient::isOffline() const {
    if (deviceRefused) return true;
    // A URL without modules could answer no action, so one server with at least one module is
    // needed to count as online.
    for (const auto& entry : serverTable) {
        if (!entry.second.empty()) return false;
    }
    return true;
}

void WeakClient::answerOffline(Callback callback) {
    if (!offlineLogged) {
        offlineLogged = true;
        engine::logTag(engine::LogLevel::Info, kTag, "%s",
                       deviceRefused ? "the server refuses this device's id: the game plays offline"
                                     : "no game server is set: the game plays offline");
    }
    if (!callback) return;
    // The answer is posted so that the call-back never runs inside the caller's own send. The
    // generation is taken now and compared later: a reset in between drops the answer.
    engine::MainThread::post([this, callback = std::move(callback), sent = generation] {
        if (sent == generation) callback(ServerEnvelope::kUnreadable, nullptr);
    });
}

std::string WeakClient::getServerUrl(const std::string& action) const {
    std::string module = ServerEnvelope::moduleOf(action);
    // The map is sorted by URL, so when two servers list the same module the URL that sorts first
    // wins. The result is empty when no server lists it.
    for (const auto& [url, modules] : serverTable) {
        for (const auto& m : modules) {
            if (m == module) return url;
        }
    }
    return {};
}

void WeakClient::send(const std::string& action, const rapidjson::Document& document, Callback callback) {
    // Sign-out comes before the offline test because it needs no server: token and queue are
    // cleared and the caller is answered even when offline.
    if (action == ServerEnvelope::kSignOut) {
        signOut(std::move(callback));
        return;
    }
    if (isOffline()) {
        // Nothing to sign in to, and nothing to send: every attempt would only fail in transport.
        answerOffline(std::move(callback));
        return;
    }
    if (action == ServerEnvelope::kSignIn) {
        // One sign-in at a time: a caller asking during one gets its answer, not a second request.
        if (!signingIn) signIn(std::move(callback));
        else if (callback) signInWaiters.push_back(std::move(callback));
        return;
    }
    // A null document stands for an action without members and passes. An array, string or number
    // has no members to copy, so it is answered as unreadable on a later frame, without a
    // transfer.
    if (!document.IsObject() && !document.IsNull()) {
        engine::logTag(engine::LogLevel::Error, kTag, "%s: members are not an object", action.c_str());
        if (callback) {
            engine::MainThread::post([this, callback, sent = generation] {
                if (sent == generation) callback(ServerEnvelope::kUnreadable, nullptr);
            });
        }
        return;
    }

    auto request = std::make_shared<RequestData>();
    request->url = getServerUrl(action);
    request->action = action;
    request->callback = std::move(callback);
    request->document = std::make_unique<rapidjson::Document>(rapidjson::kObjectType);
    auto& doc = *request->document;
    if (document.IsObject()) {
        for (const auto& member : document.GetObject()) {
            // The client's own members are added below, once each.
            if (isEnvelopeMember(member.name)) continue;
            // Names and values are copied deeply into the request's own allocator, because a
            // queued request can outlive the caller's document.
            doc.AddMember(rapidjson::Value(member.name, doc.GetAllocator()),
                          rapidjson::Value(member.value, doc.GetAllocator()), doc.GetAllocator());
        }
    }
    addString(doc, ServerEnvelope::kAction, action);
    addString(doc, ServerEnvelope::kToken, token);
    addInt(doc, ServerEnvelope::kClientVersion, clientVersion);

    // A held token sends the request at once, without asking whether the server still accepts it;
    // a refusal is dealt with in onResponse.
    if (!token.empty()) {
        handleRequest(std::move(request));
        return;
    }
    request->generation = generation;
    requestQueue.push_back(std::move(request));
    // The first request to find no token starts the sign-in. Those that follow only join the queue
    // and go out with its result.
    if (!signingIn) startSignIn(nullptr, true);
}

void WeakClient::signIn(Callback callback) {
    if (isOffline()) {
        answerOffline(std::move(callback));
        return;
    }
    startSignIn(std::move(callback), false);
}

// With ownRelease the client signs in for its queue alone and the passed call-back is not called.
// Without it the call-back hears the result first, and the queue is released after that.
void WeakClient::startSignIn(Callback callback, bool ownRelease) {
    auto request = std::make_shared<RequestData>();
    request->action = ServerEnvelope::kSignIn;
    request->url = getServerUrl(request->action);
    request->document = std::make_unique<rapidjson::Document>(rapidjson::kObjectType);
    auto& doc = *request->document;
    std::string marketName, marketId;
    if (MobileQQCenter::getInstance()->isSupport()) {
        marketName = MobileQQCenter::getInstance()->getUserMarketName();
        marketId = MobileQQCenter::getInstance()->getUserMarketId();
    } else {
        marketName = QD::MarketChannelConfMgr::getInstance()->getMarketChannelName();
        marketId = QD::UserCenter::getInstance()->getUserMarketId();
    }
    addString(doc, "did", QD::IDGenerator::getInstance()->getDeviceUUID());
    addInt(doc, "platform", 2);
    addInt(doc, ServerEnvelope::kClientVersion, clientVersion);
    addString(doc, ServerEnvelope::kAction, ServerEnvelope::kSignIn);
    addString(doc, "mname", marketName);
    // The market id is left out altogether when empty, while the market name is sent either way.
    if (!marketId.empty()) addString(doc, "mid", marketId);

    // The lambda holds the caller's call-back but not the request it is stored in, so the record
    // does not keep itself alive.
    request->callback = [this, callback = std::move(callback), ownRelease](int result, rapidjson::Document* reply) {
        if (result == ServerEnvelope::kNoDeviceId && !deviceRefused) {
            deviceRefused = true;
            // With a null call-back this only logs the offline notice. The waiters, the caller and
            // the queue get their answers below.
            answerOffline(nullptr);
        }
        // The token has to be stored before anything below runs, since processRequestQueue writes
        // it into each queued request. A member that is absent or of another type leaves the
        // earlier value in place.
        if (result == ServerEnvelope::kOk && reply && reply->IsObject()) {
            for (const auto& member : reply->GetObject()) {
                std::string_view name(member.name.GetString(), member.name.GetStringLength());
                if (name == "token" && member.value.IsString()) {
                    token.assign(member.value.GetString(), member.value.GetStringLength());
                } else if (name == "uid" && member.value.IsInt()) {
                    uid = member.value.GetInt();
                }
            }
        }
        // The list is moved out before the loop, so a waiter that asks for another sign-in joins a
        // fresh list and not the one being walked. The clear is there because a moved-from vector
        // has no guaranteed content.
        auto waiters = std::move(signInWaiters);
        signInWaiters.clear();
        for (auto& waiter : waiters) waiter(result, reply);
        if (ownRelease) {
            processRequestQueue(result, reply);
            return;
        }
        if (callback) callback(result, reply);
        // Requests that queued up behind a sign-in someone else asked for must not wait for ever.
        processRequestQueue(result, reply);
    };
    // The pointer is only a mark that onResponse compares; the HTTP completion owns the record. It
    // must be taken before the next line, which moves the request away and leaves it null.
    signingIn = request.get();
    handleRequest(std::move(request));
}

void WeakClient::signOut(Callback callback) {
    token.clear();
    uid = 0;
    reset();
    engine::logTag(engine::LogLevel::Info, kTag, "%s: 200", ServerEnvelope::kSignOut);
    // The caller is answered directly, not on a later frame. By now the state is already cleared,
    // so the call-back may start a new sign-in.
    if (callback) callback(ServerEnvelope::kOk, nullptr);
}

void WeakClient::reset() {
    // Transfers under way are not cancelled: they run on, and onResponse drops their replies
    // because they carry the old number.
    ++generation;
    while (!requestQueue.empty()) {
        requestQueue.pop_front();
        // Requests join the queue only when no token is held or the server refused it, so the
        // token goes with them. With an empty queue a held token survives. The dropped requests
        // are not answered.
        token.clear();
    }
    signingIn = nullptr;
    signInWaiters.clear();  // their sign-in's reply is dropped with the rest
}

void WeakClient::handleRequest(std::shared_ptr<RequestData> request) {
    // The document becomes text only here, at the moment of sending, so a token renewed while the
    // request was queued is in the body.
    std::string body = UrlEncode(stringifyBodyData(*request));
    // Stamped again on each send, so a repeated or released request counts as belonging to the
    // present generation.
    request->generation = generation;
    engine::logTag(engine::LogLevel::Info, kTag, "send %s (%zu bytes)", request->action.c_str(), body.size());

    auto* http = engine::HttpRequest::make();
    http->setType(engine::HttpRequest::Type::Post);
    http->setUrl(request->url);
    http->setHeaders({ServerEnvelope::kContentType});
    http->setBody(std::move(body));
    http->setUserData(request.get());
    // The completion holds the record, so a reply the engine never delivers frees it all the same.
    http->setCompletion(
        [this, request](engine::HttpClient*, engine::HttpResponse* response) { onResponse(request, response); });
    engine::HttpClient::instance().send(http);
    http->release();
}

void WeakClient::onResponse(const std::shared_ptr<RequestData>& request, engine::HttpResponse* response) {
    if (request->generation != generation) {
        engine::logTag(engine::LogLevel::Info, kTag, "%s: reply after a reset dropped", request->action.c_str());
        return;
    }
    const std::string& body = response->body();
    ServerEnvelope::Reply reply = ServerEnvelope::parseReply(body);
    engine::logTag(engine::LogLevel::Info, kTag, "%s: %d (%zu bytes)", request->action.c_str(), reply.state,
                   body.size());

    if (signingIn == request.get()) {
        // The mark is cleared before the call-back runs. Otherwise a sign-in asked for inside it
        // would wait for a sign-in that is already over.
        signingIn = nullptr;
        if (request->callback) request->callback(reply.state, reply.document.get());
        return;
    }
    // A sign-in that lost its mark is answered like any request, but never repeated.
    if (reply.state == ServerEnvelope::kTokenExpired && request->repeats < kMaxRepeats &&
        request->action != ServerEnvelope::kSignIn) {
        ++request->repeats;
        request->generation = generation;
        // The document still carries the refused token; processRequestQueue replaces it once the
        // new sign-in succeeds.
        requestQueue.push_back(request);
        startSignIn(nullptr, true);
        return;
    }
    if (request->callback) request->callback(reply.state, reply.document.get());
}

void WeakClient::processRequestQueue(int result, rapidjson::Document*) {
    if (result == ServerEnvelope::kOk) {
        while (!requestQueue.empty()) {
            auto request = std::move(requestQueue.front());
            requestQueue.pop_front();
            // The request was built with the token of its time, empty or since refused, so the new
            // one is written over it before sending.
            auto member = request->document->FindMember(ServerEnvelope::kToken);
            if (member != request->document->MemberEnd()) {
                member->value.SetString(token.c_str(), static_cast<rapidjson::SizeType>(token.size()),
                                        request->document->GetAllocator());
            }
            handleRequest(std::move(request));
        }
        return;
    }
    // Only the requests that waited for this sign-in fail; one sent from a call-back below waits for
    // the sign-in it starts itself, and a reset in a call-back drops the rest unanswered.
    // A banned account hears the fatal code from every request it waited with, so the game ends
    // instead of reading each as an unreadable reply.
    const int failure = result == ServerEnvelope::kFatal ? ServerEnvelope::kFatal : ServerEnvelope::kUnreadable;
    // The count is taken before any call-back runs. With three waiting, if the first call-back
    // sends one more, the queue holds three again, yet only the two old ones at its front are
    // failed.
    std::size_t waiting = requestQueue.size();
    int32_t current = generation;
    for (; waiting > 0 && !requestQueue.empty() && generation == current; --waiting) {
        auto request = std::move(requestQueue.front());
        requestQueue.pop_front();
        if (request->callback) request->callback(failure, nullptr);
    }
}

std::string WeakClient::stringifyBodyData(const RequestData& request) {
    // A request without a document still sends an empty object, so the body stays valid JSON.
    return request.document ? JsonLoader::jsonToStr(*request.document) : std::string("{}");
}

char WeakClient::ToHex(unsigned char value) {
    // Only the low four bits count, so any byte gives one digit: 9 becomes '9' and 10 becomes 'A'.
    value &= 0x0F;
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

unsigned char WeakClient::FromHex(unsigned char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 10);
    // A character that is neither digit nor letter counts as 0, so UrlDecode has no failure
    // result.
    return 0;
}

// Works byte by byte in form encoding: "a b&c" becomes "a+b%26c", and a two-byte UTF-8 letter
// becomes two escapes, such as %C3%A9. The reserve covers the worst case, where each byte grows to
// three characters.
std::string WeakClient::UrlEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += ToHex(c >> 4);
            out += ToHex(c & 0x0F);
        }
    }
    return out;
}

std::string WeakClient::UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // UrlEncode writes a space as '+' and a real plus as %2B, so a bare '+' can only mean
            // a space.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            auto hi = FromHex(static_cast<unsigned char>(text[i + 1]));
            auto lo = FromHex(static_cast<unsigned char>(text[i + 2]));
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            // A % without two characters after it is kept as it is.
            out += c;
        }
    }
    return out;
}
