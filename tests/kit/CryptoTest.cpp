/*
 * Checks the padding by itself and then the AES coder built with it, comparing its bytes with
 * those OpenSSL makes from the same key. The padding is added by hand for that comparison, since
 * rawAes adds none. Both coders return 1 or 0 and give their length through a pointer, which a
 * refusal leaves alone.
 */
#include "CipherHelpers.h"

#include "kit/AESCrypto.h"
#include "kit/PKCS7Padding.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Points into kTestKey without copying; the included header defines that string first, so it
// exists by now.
const auto* kKey = reinterpret_cast<const unsigned char*>(kTestKey.data());

TEST(PKCS7PaddingTest, PadsToTheNextWholeBlock) {
    struct Case {
        int length;
        int blockBits;
        int padded;
    } cases[] = {{0, 128, 16}, {1, 128, 16}, {15, 128, 16}, {16, 128, 32}, {17, 128, 32}, {7, 64, 8}, {8, 64, 16}};
    for (const auto& c : cases) {
        std::vector<unsigned char> in(static_cast<std::size_t>(c.length), 0xAB);
        int padded = -1;
        // enc hands over a new array that the caller must free. The block size is in bits: 16
        // bytes at 128 bits already fill a block, so a whole block of 16s is added and the length
        // becomes 32.
        std::unique_ptr<unsigned char[]> out(PKCS7Padding::enc(in.data(), c.length, c.blockBits, &padded));
        ASSERT_EQ(padded, c.padded) << c.length << "/" << c.blockBits;
        for (int i = 0; i < c.length; ++i) EXPECT_EQ(out[i], 0xAB);
        for (int i = c.length; i < padded; ++i) EXPECT_EQ(out[i], padded - c.length);
        EXPECT_EQ(PKCS7Padding::dec(out.get(), padded), c.length);
    }
}

TEST(AESCryptoTest, MatchesOpenSslCbcWithTheKeyAsIv) {
    const std::string plain = "{\"floors\":[1,2,3],\"name\":\"x\"}";
    // The text has 29 bytes, so the buffer gets 29 / 16 * 16 + 16 = 32, which leaves room for
    // three padding bytes of value 3.
    std::vector<unsigned char> out(plain.size() / 16 * 16 + 16);
    int length = 0;
    ASSERT_EQ(AESCrypto::encode(kKey, 128, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size()), out.data(), &length),
              1);
    ASSERT_EQ(length, 32);
    const std::string cipher(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(length));
    const std::string padded = plain + std::string(32 - plain.size(), static_cast<char>(32 - plain.size()));
    EXPECT_EQ(cipher, rawAes(padded, kTestKey, true));

    // The buffer must hold the padded size, not just the 29 bytes reported, because decode writes
    // the padding as well.
    std::vector<unsigned char> back(32);
    int plainLength = 0;
    ASSERT_EQ(AESCrypto::decode(kKey, 128, out.data(), length, back.data(), &plainLength), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), static_cast<std::size_t>(plainLength)), plain);
    EXPECT_EQ(back[31], 32 - plain.size()) << "the padding stays behind the length";
}

TEST(AESCryptoTest, RefusesUnusableKeysAndLengths) {
    unsigned char in[32] = {};
    unsigned char out[48] = {0x5A};
    int length = 7;
    // Neither 100 nor 64 is an AES key size. The next two calls have a good key but 15 bytes,
    // which is no whole block, and no bytes at all.
    EXPECT_EQ(AESCrypto::encode(kKey, 100, in, 16, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 64, in, 16, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 128, in, 15, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 128, in, 0, out, &length), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(out[0], 0x5A) << "output untouched";
}

}  // namespace
