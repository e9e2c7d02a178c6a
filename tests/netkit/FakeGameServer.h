#pragma once

#include <rapidjson/document.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "kit/JsonLoader.h"
#include "netkit/WeakClient.h"

namespace netkit_test {

// A scripted stand-in for the game server: decodes each envelope, records it and answers with
// what the script gives for it (by default sign-ins get a fresh token, everything else 200).
class FakeGameServer {
public:
    struct Seen {
        std::string action;
        std::string json;  // the decoded body
        std::string token;
        std::string contentType;
    };
    // Gets the decoded request and how many requests came before it; gives the reply body.
    using Script = std::function<std::string(const rapidjson::Document&, const std::string& action, int index)>;

    explicit FakeGameServer(Script script = nullptr) : script_(std::move(script)) {
        server_.http().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::string json = WeakClient::UrlDecode(req.body);
            rapidjson::Document doc;
            JsonLoader::parseText(doc, json);
            Seen seen{"", json, "", req.get_header_value("Content-Type")};
            if (doc.IsObject()) {
                if (doc.HasMember("__action") && doc["__action"].IsString()) seen.action = doc["__action"].GetString();
                if (doc.HasMember("__token") && doc["__token"].IsString()) seen.token = doc["__token"].GetString();
            }
            int index;
            {
                std::lock_guard lock(mutex_);
                index = static_cast<int>(seen_.size());
                seen_.push_back(seen);
            }
            std::string reply = script_ ? script_(doc, seen.action, index) : defaultReply(seen.action, index);
            res.status = status_;
            res.set_content(reply, "application/json");
        });
        server_.start();
    }

    static std::string defaultReply(const std::string& action, int index) {
        if (action == "auth.signIn") {
            return "{\"__state\":200,\"token\":\"tok-" + std::to_string(index) + "\",\"uid\":100001}";
        }
        return "{\"__state\":200,\"echo\":\"" + action + "\"}";
    }

    std::string url() const { return server_.url("/"); }
    void setStatus(int status) { status_ = status; }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (auto& s : seen()) out.push_back(s.action);
        return out;
    }

private:
    Script script_;
    std::atomic<int> status_{200};
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    LoopbackServer server_;
};

}  // namespace netkit_test
