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

    bool hasEventName() const { return _hasEventName; }
    const std::string& eventName() const { return _eventName; }
    int state() const { return _state; }
    int invokeId() const { return _invokeId; }
    // Null when "state" is not 0; lives as long as the message.
    const rapidjson::Value* data() const { return _data; }

private:
    rapidjson::Document _doc;
    rapidjson::Value _null;
    std::string _eventName;
    bool _hasEventName = false;
    int _state = 0;
    int _invokeId = 0;
    const rapidjson::Value* _data = nullptr;
};
