#include "kit/BridgeMessage.h"

#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"

bool BridgeMessage::read(std::string_view text)
{
    hasEventName_ = false;
    eventName_.clear();
    state_ = 0;
    invokeId_ = 0;
    data_ = nullptr;
    if (!JsonLoader::parseText(doc_, text) || !doc_.IsObject()) return false;

    if (const auto* name = JsonUtils::findMember(doc_, "eventName"); name && name->IsString()) {
        hasEventName_ = true;
        eventName_.assign(name->GetString(), name->GetStringLength());
    }
    if (const auto* state = JsonUtils::findMember(doc_, "state")) {
        state_ = state->IsInt() ? state->GetInt() : 1;
    }
    invokeId_ = JsonUtils::getInt(doc_, "invokeId", 0);
    if (state_ == 0) {
        const auto* data = JsonUtils::findMember(doc_, "data");
        data_ = data ? data : &null_;
    }
    return true;
}
