/*
 * Pins down the URL codec in both directions: plus stands for a space, escapes are written in
 * uppercase hex but read in either case, and malformed escapes give an empty result instead of
 * partial text.
 */
#include <gtest/gtest.h>

#include "server/UrlCodec.h"

using wareloft::server::urlDecode;
using wareloft::server::urlEncode;

TEST(UrlCodec, DecodesPlusEscapesAndPlainBytes) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"a+b", "a b"},
        {"%7B%22k%22%3A1%7D", "{\"k\":1}"},
        {"%2B", "+"},
        {"%c3%a9", "\xc3\xa9"},
        {"~_-.", "~_-."},
        {"%00", std::string("\0", 1)},
    };
    for (const auto& c : cases) {
        auto decoded = urlDecode(c.in);
        // Stops the test here on a failed decode, so the dereference below has a value.
        ASSERT_TRUE(decoded) << c.in;
        EXPECT_EQ(*decoded, c.out) << c.in;
    }
}

TEST(UrlCodec, RejectsEscapesWithoutTwoHexDigits) {
    for (const char* bad : {"%", "%4", "a%", "%G0", "%0G", "%%41", "ab%-1"}) {
        EXPECT_FALSE(urlDecode(bad)) << bad;
    }
}

TEST(UrlCodec, EncodesAsTheClientDoesAndRoundTrips) {
    EXPECT_EQ(urlEncode("a b+c~_*"), "a+b%2Bc~_%2A");
    EXPECT_EQ(urlEncode("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(urlEncode("{\"k\":1,}"), "%7B%22k%22%3A1%2C%7D");
    // Covers every byte value, so zero and bytes above 127 must survive the round trip too.
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(*urlDecode(urlEncode(all)), all);
}
