/*
 * Checks the text layer under the client without any network: URL escaping, hex digits, the JSON
 * body of a request, the module part of an action name, and the reading of a reply. Most tests run
 * a table of inputs through one function, and the escaping table is run in both directions. A
 * reply that cannot be read has state 505 and no document.
 */
#include "netkit/ServerEnvelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/JsonLoader.h"
#include "netkit/WeakClient.h"

namespace {

TEST(ServerEnvelopeTest, UrlEncodeKeepsUnreservedBytesAndEscapesTheRestInUpperCase) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a+b"},
        {"+", "%2B"},
        {"*", "%2A"},
        {"{\"k\":1,\"v\":\"x/y\"}", "%7B%22k%22%3A1%2C%22v%22%3A%22x%2Fy%22%7D"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\x7F\x80\xFF", 4), "%00%7F%80%FF"},
        {"%", "%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(WeakClient::UrlEncode(c.text), c.encoded);
        EXPECT_EQ(WeakClient::UrlDecode(c.encoded), c.text);
    }
}

TEST(ServerEnvelopeTest, UrlDecodeTakesEitherCaseAndKeepsAPercentWithoutTwoCharacters) {
    EXPECT_EQ(WeakClient::UrlDecode("%c3%A9+x"), "\xC3\xA9 x");
    EXPECT_EQ(WeakClient::UrlDecode("50%"), "50%");
    // A percent sign needs two characters after it to be decoded. "a%4" has only one, so it stays
    // as it is.
    EXPECT_EQ(WeakClient::UrlDecode("a%4"), "a%4");
    EXPECT_EQ(WeakClient::UrlDecode("%41%"), "A%");
}

TEST(ServerEnvelopeTest, HexDigits) {
    const std::string digits = "0123456789ABCDEF";
    for (unsigned v = 0; v < 16; ++v) {
        EXPECT_EQ(WeakClient::ToHex(static_cast<unsigned char>(v)), digits[v]);
        EXPECT_EQ(WeakClient::FromHex(static_cast<unsigned char>(digits[v])), v);
        EXPECT_EQ(WeakClient::FromHex(static_cast<unsigned char>(std::tolower(digits[v]))), v);
    }
    // Letters are not checked against F: 'G' is six places after 'A', which gives 10 + 6 = 16.
    // Bytes that are neither digits nor letters give 0, so the result alone does not tell a bad
    // byte from '0'.
    EXPECT_EQ(WeakClient::FromHex('G'), 16);
    EXPECT_EQ(WeakClient::FromHex('-'), 0);
    EXPECT_EQ(WeakClient::FromHex(0xC3), 0);
}

TEST(ServerEnvelopeTest, BodyIsCompactJsonWithStandardEscapesAndRawUtf8) {
    WeakClient::RequestData request;
    request.document = std::make_unique<rapidjson::Document>();
    request.document->Parse(
        "{ \"q\" : \"say \\\"hi\\\"\\\\ \\u0001\\n\", \"p\" : \"a/b \\u00e9\", \"n\" : [ 1 , -2 ] }");
    ASSERT_FALSE(request.document->HasParseError());
    EXPECT_EQ(WeakClient::stringifyBodyData(request),
              "{\"q\":\"say \\\"hi\\\"\\\\ \\u0001\\n\",\"p\":\"a/b \xC3\xA9\",\"n\":[1,-2]}");
}

TEST(ServerEnvelopeTest, ModuleIsTheTextBeforeTheFirstDot) {
    EXPECT_EQ(ServerEnvelope::moduleOf("friends.getFriendsSnapshot"), "friends");
    EXPECT_EQ(ServerEnvelope::moduleOf("a.b.c"), "a");
    EXPECT_EQ(ServerEnvelope::moduleOf("auth"), "auth");
    EXPECT_EQ(ServerEnvelope::moduleOf(".x"), "");
}

TEST(ServerEnvelopeTest, OnlyAnObjectWithAnIntegerStateIsAReply) {
    struct Case {
        std::string body;
        int state;
    };
    const std::vector<Case> cases = {
        {R"({"__state":200})", 200},
        {R"({"x":1,"__state":-3})", -3},
        {R"({"__state":511,"__state":200})", 511},
        {"", 505},
        {"   ", 505},
        {"null", 505},
        {"200", 505},
        {R"(["__state",200])", 505},
        {R"({"__state":"200"})", 505},
        {R"({"__state":200.0})", 505},
        {R"({"__state":2e2})", 505},
        {R"({"__state":true})", 505},
        {R"({"__state":2147483648})", 505},
        {R"({"__state":null})", 505},
        {R"({"__state":200} trailing)", 505},
        {std::string(100000, '['), 505},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that the long bracket case does not flood the output of a
        // failure.
        SCOPED_TRACE(c.body.substr(0, 40));
        auto reply = ServerEnvelope::parseReply(c.body);
        EXPECT_EQ(reply.state, c.state);
        EXPECT_EQ(reply.document != nullptr, c.state != 505);
    }
    auto reply = ServerEnvelope::parseReply(R"({"__state":200,"token":"t","uid":7})");
    ASSERT_TRUE(reply.document);
    EXPECT_EQ(JsonLoader::jsonToStr(*reply.document), R"({"__state":200,"token":"t","uid":7})");
}

}  // namespace
