/*
 * Runs two base64 codecs over one table of vectors, so that a wrong alphabet or wrong padding in
 * either shows up beside the other. The other tests pin how Base64::decode reports: a status of 1
 * or 0, with text and byte count through out pointers that a refusal leaves alone.
 */
#include "engine/TestHooks.h"
#include "kit/Base64.h"
#include "kit/periphery/CommonUtils.h"

#include <gtest/gtest.h>

namespace {

std::string encode(const std::string& s) {
    return Base64::encode(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

// The kit's two codecs, Base64's and CommonUtils', on the same vectors.
TEST(Base64Test, EncodesTheRfcVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(encode(plain), text) << plain;
        // Both outputs start with values that no vector gives, so a decode that returns 1 without
        // writing them fails even on the empty text.
        std::string out = "junk";
        int length = -1;
        ASSERT_EQ(Base64::decode(text, &out, &length), 1) << text;
        EXPECT_EQ(length, static_cast<int>(plain.size()));
        EXPECT_EQ(out, plain);

        EXPECT_EQ(QD::CommonUtils::base64_encode(reinterpret_cast<const unsigned char*>(plain.data()),
                                                 static_cast<unsigned>(plain.size())),
                  text)
            << plain;
        EXPECT_EQ(QD::CommonUtils::base64_decode(text), plain) << text;
    }
    // 1000 bytes make 1336 characters, well past the 76 at which MIME encoders break lines; here
    // the text must stay one line.
    const std::string long_(1000, '\x7f');
    EXPECT_EQ(encode(long_).find('\n'), std::string::npos);
}

TEST(Base64Test, DecodeCountsPaddingAndToleratesStrangeCharacters) {
    std::string out;
    int length = -1;
    ASSERT_EQ(Base64::decode("QQ==", &out, &length), 1);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(out, "A");

    // Characters outside the alphabet count as 0 without complaint.
    ASSERT_EQ(Base64::decode("A*A*", &out, &length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(out, std::string(3, '\0'));

    ASSERT_EQ(Base64::decode("====", &out, &length), 1);
    // Taking one byte off the group's three for each '=' would give -1 here; the count must stop
    // at 0.
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(out.empty());
}

TEST(Base64Test, DecodeRefusesLengthsNotAMultipleOfFour) {
    engine::test::LogCapture log;
    std::string out = "kept";
    int length = 99;
    // The first four characters alone would read as "foo", but the odd fifth refuses the whole
    // text before anything is written.
    EXPECT_EQ(Base64::decode("Zm9vY", &out, &length), 0);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(length, 99);
    EXPECT_TRUE(log.contains("Error, input string length is 5, should be a multiple of 4 ."));
}

}  // namespace
