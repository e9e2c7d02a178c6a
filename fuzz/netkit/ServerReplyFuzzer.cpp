/*
 * Puts the same bytes to two tests: as a reply body, where the document and the state must agree,
 * and as plain text, which must survive encoding and then decoding unchanged. A broken rule
 * aborts, which libFuzzer reports as a crash.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "netkit/ServerEnvelope.h"
#include "netkit/WeakClient.h"

// Server reply bodies, and the URL coding of arbitrary bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto reply = ServerEnvelope::parseReply(body);
    if (reply.document) {
        // Anything handed on is an object whose first "__state" is the integer given.
        if (!reply.document->IsObject()) std::abort();
        auto state = reply.document->FindMember(ServerEnvelope::kState);
        if (state == reply.document->MemberEnd() || !state->value.IsInt()) std::abort();
        if (state->value.GetInt() != reply.state) std::abort();
    } else if (reply.state != ServerEnvelope::kUnreadable) {
        std::abort();
    }

    std::string text(body);
    std::string encoded = WeakClient::UrlEncode(text);
    for (char c : encoded) {
        // Bytes from 0x80 up match none of these ranges, so one left unescaped aborts, as does a
        // raw '&'.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                  c == '_' || c == '~' || c == '+' || c == '%';
        if (!ok) std::abort();
    }
    if (WeakClient::UrlDecode(encoded) != text) std::abort();
    // Here the decoder meets malformed escapes, such as a lone '%'; only a crash counts.
    WeakClient::UrlDecode(text);
    return 0;
}
