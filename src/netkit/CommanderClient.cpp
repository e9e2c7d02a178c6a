#include "netkit/CommanderClient.h"

#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"
#include "netkit/WeakClient.h"

namespace {

const char* kTag = "CommanderClient";

}  // namespace

std::unique_ptr<CommanderClient> CommanderClient::create(const std::string& url) {
    return std::unique_ptr<CommanderClient>(new CommanderClient(url));
}

void CommanderClient::request(const std::string& action, rapidjson::Document& document, Callback callback) {
    if (!document.IsObject()) {
        engine::logTag(engine::LogLevel::Error, kTag, "%s: command is not an object", action.c_str());
        engine::MainThread::post([callback = std::move(callback)] {
            if (callback) callback(kUnanswered, nullptr);
        });
        return;
    }
    // A document sent again must not carry the action twice: the endpoint would read either.
    for (auto it = document.FindMember("__action"); it != document.MemberEnd(); it = document.FindMember("__action"))
        document.EraseMember(it);
    JsonUtils::addString(document, document, "__action", action);
    auto* http = engine::HttpRequest::make();
    http->setType(engine::HttpRequest::Type::Post);
    http->setUrl(_url);
    // A form field: "&", "=" or "+" in the command's texts must not end or split it.
    http->setBody("cmd=" + WeakClient::UrlEncode(JsonUtils::parseToString(document)));
    http->setCompletion([callback = std::move(callback)](engine::HttpClient*, engine::HttpResponse* response) {
        const std::string& body = response->body();
        // Replies may carry what the command was about; only their size goes to the log.
        engine::logTag(engine::LogLevel::Info, kTag, "commander client: %zu bytes", body.size());
        auto doc = std::make_unique<rapidjson::Document>();
        if (!JsonLoader::parseText(*doc, body)) {
            if (callback) callback(kUnanswered, nullptr);
            return;
        }
        int state = JsonUtils::getInt(*doc, "__state", -1);
        if (state == -1) {
            engine::logTag(engine::LogLevel::Warn, kTag, "commander: not found %s field.", "__state");
            if (callback) callback(kUnanswered, nullptr);
            return;
        }
        if (callback) callback(state, std::move(doc));
    });
    engine::HttpClient::instance().send(http);
    http->release();
}
