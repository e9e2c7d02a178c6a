#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>

// Sends one JSON command, as the form field "cmd", to the endpoint it was made for and hands back
// the integer "__state" of the reply. No sign-in, no envelope beyond "__action".
class CommanderClient {
public:
    // The result and the reply, which the call-back then owns; no reply with 401.
    using Callback = std::function<void(int, std::unique_ptr<rapidjson::Document>)>;

    // Transport failures, unreadable replies and replies without an integer "__state".
    static constexpr int kUnanswered = 401;

    static std::unique_ptr<CommanderClient> create(const std::string& url);

    // Sets "__action" in the caller's document (it stays there, once) and posts the command as the
    // URL-encoded form field "cmd"; the call-back runs on the main thread on a later frame.
    void request(const std::string& action, rapidjson::Document& document, Callback callback);

    const std::string& getUrl() const { return _url; }

private:
    explicit CommanderClient(std::string url) : _url(std::move(url)) {}

    std::string _url;
};
