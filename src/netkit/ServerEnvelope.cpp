/*
 * Reads a server reply into a state and its document, and cuts an action name down to its module.
 */
#include "netkit/ServerEnvelope.h"

#include "kit/JsonLoader.h"

namespace ServerEnvelope {

// "auth.signIn" gives "auth".
std::string moduleOf(std::string_view action) { return std::string(action.substr(0, action.find('.'))); }

Reply parseReply(std::string_view body) {
    // Starts as 505 without a document, which is what each early return hands back.
    Reply reply;
    if (body.empty()) return reply;
    auto doc = std::make_unique<rapidjson::Document>();
    if (!JsonLoader::parseText(*doc, body) || !doc->IsObject()) return reply;
    auto state = doc->FindMember(kState);
    if (state == doc->MemberEnd() || !state->value.IsInt()) return reply;
    reply.state = state->value.GetInt();
    reply.document = std::move(doc);
    return reply;
}

}  // namespace ServerEnvelope
