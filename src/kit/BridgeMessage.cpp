/*
 * Parses one message into a document the object keeps and picks its fields out of it. Every field
 * is reset first, so a failed read leaves no values from the message before.
 */
#include "kit/BridgeMessage.h"

#include "kit/JsonLoader.h"
#include "kit/JsonUtils.h"

bool BridgeMessage::read(std::string_view text) {
    _hasEventName = false;
    _eventName.clear();
    _state = 0;
    _invokeId = 0;
    _data = nullptr;
    if (!JsonLoader::parseText(_doc, text) || !_doc.IsObject()) return false;

    if (const auto* name = JsonUtils::findMember(_doc, "eventName"); name && name->IsString()) {
        _hasEventName = true;
        _eventName.assign(name->GetString(), name->GetStringLength());
    }
    if (const auto* state = JsonUtils::findMember(_doc, "state")) {
        // A state of "0" in quotes becomes 1, which skips the data branch below.
        _state = state->IsInt() ? state->GetInt() : 1;
    }
    _invokeId = JsonUtils::getInt(_doc, "invokeId", 0);
    if (_state == 0) {
        const auto* data = JsonUtils::findMember(_doc, "data");
        _data = data ? data : &_null;
    }
    return true;
}
