#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

// One message from the Java side, read by the bridge's rules: members looked up by name (first
// wins), a missing "state" or "invokeId" counting as 0, "data" delivered only when "state" is 0
// (a missing "data" then reads as JSON null).
class BridgeMessage {
public:
    BridgeMessage() = default;
    BridgeMessage(const BridgeMessage&) = delete;
    BridgeMessage& operator=(const BridgeMessage&) = delete;

    // False when the text is not a JSON object. A "state" that is not an integer delivers no data;
    // an "invokeId" that is not a 32-bit integer counts as 0.
    bool read(std::string_view text);

    bool hasEventName() const { return hasEventName_; }
    const std::string& eventName() const { return eventName_; }
    int state() const { return state_; }
    int invokeId() const { return invokeId_; }
    // Null when "state" is not 0; lives as long as the message.
    const rapidjson::Value* data() const { return data_; }

private:
    rapidjson::Document doc_;
    rapidjson::Value null_;
    std::string eventName_;
    bool hasEventName_ = false;
    int state_ = 0;
    int invokeId_ = 0;
    const rapidjson::Value* data_ = nullptr;
};
