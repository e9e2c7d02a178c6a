/*
 * Holds the kit's padding and AES-CBC functions against known lengths and against OpenSSL called
 * directly with the key as IV. The padding is tested alone first, then one message is encrypted,
 * compared and decrypted, then refused input, and last a run of calls with changing keys that must
 * not affect one another. Expected cipher texts are made by padding the text by hand and
 * encrypting it with OpenSSL's own padding switched off, so both sides work on the same blocks.
 */
#include "CipherHelpers.h"

#include "kit/AESCrypto.h"
#include "kit/PKCS7Padding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>

namespace {

// Points into kTestKey, which the included header defines earlier in this translation unit and
// which is therefore built first. The string is const, so the bytes stay where they are.
const auto* kKey = reinterpret_cast<const unsigned char*>(kTestKey.data());

TEST(PKCS7PaddingTest, PadsToTheNextWholeBlock) {
    // Lengths are in bytes but the block size is in bits: 128 means 16 bytes and 64 means 8. A
    // length that already fills its blocks gets one whole block more, so 16 becomes 32 and, with
    // 8-byte blocks, 8 becomes 16.
    struct Case {
        int length;
        int blockBits;
        int padded;
    } cases[] = {{0, 128, 16}, {1, 128, 16}, {15, 128, 16}, {16, 128, 32}, {17, 128, 32}, {7, 64, 8}, {8, 64, 16}};
    for (const auto& c : cases) {
        std::vector<unsigned char> in(static_cast<std::size_t>(c.length), 0xAB);
        int padded = -1;
        // The result is a new array that the caller owns, hence the array form of unique_ptr.
        std::unique_ptr<unsigned char[]> out(PKCS7Padding::enc(in.data(), c.length, c.blockBits, &padded));
        // Has to stop the test on a mismatch, since the loops below index the buffer up to padded.
        ASSERT_EQ(padded, c.padded) << c.length << "/" << c.blockBits;
        for (int i = 0; i < c.length; ++i) EXPECT_EQ(out[i], 0xAB);
        // Each added byte holds the number of bytes added: length 1 gets fifteen bytes of 15,
        // length 16 gets sixteen of 16. The filler 0xAB is larger than any such count, so the two
        // cannot be confused.
        for (int i = c.length; i < padded; ++i) EXPECT_EQ(out[i], padded - c.length);
        EXPECT_EQ(PKCS7Padding::dec(out.get(), padded), c.length);
    }
}

TEST(AESCryptoTest, MatchesOpenSslCbcWithTheKeyAsIv) {
    const std::string plain = "{\"floors\":[1,2,3],\"name\":\"x\"}";
    // Rounds down to whole blocks and adds one. The 29 bytes here give 16 + 16 = 32, and an exact
    // multiple of 16 would still get its extra block.
    std::vector<unsigned char> out(plain.size() / 16 * 16 + 16);
    int length = 0;
    ASSERT_EQ(AESCrypto::encode(kKey, 128, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size()), out.data(), &length),
              1);
    ASSERT_EQ(length, 32);
    const std::string cipher(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(length));
    // Adds 32 - 29 = 3 bytes of value 3, the same padding encode applies by itself.
    const std::string padded = plain + std::string(32 - plain.size(), static_cast<char>(32 - plain.size()));
    EXPECT_EQ(cipher, rawAes(padded, kTestKey, true));

    // The buffer must hold the full cipher length and not just the text, because decode writes the
    // padding bytes as well; only plainLength leaves them out.
    std::vector<unsigned char> back(32);
    int plainLength = 0;
    ASSERT_EQ(AESCrypto::decode(kKey, 128, out.data(), length, back.data(), &plainLength), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), static_cast<std::size_t>(plainLength)), plain);
    EXPECT_EQ(back[31], 32 - plain.size()) << "the padding stays behind the length";
}

// Key sizes of 100 and 64 bits are refused, and so are cipher lengths that are zero or not a
// multiple of 16. A refusal returns 0 and leaves both outputs as they were, which the starting
// values 7 and 0x5A show.
TEST(AESCryptoTest, RefusesUnusableKeysAndLengths) {
    unsigned char in[32] = {};
    unsigned char out[48] = {0x5A};
    int length = 7;
    EXPECT_EQ(AESCrypto::encode(kKey, 100, in, 16, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 64, in, 16, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 128, in, 15, out, &length), 0);
    EXPECT_EQ(AESCrypto::decode(kKey, 128, in, 0, out, &length), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(out[0], 0x5A) << "output untouched";
}

// Calls one after another, with other keys, key sizes and directions between them or the same ones
// again, each give what a cipher set up for that call alone gives: nothing of one call's chain goes
// on into the next.
TEST(AESCryptoTest, EachCallStandsAlone) {
    // 32 characters, enough for the widest key; the 128-bit and 192-bit cases use only its first
    // 16 and 24 bytes.
    const std::string other = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        int keyBits;
        const std::string* key;
        std::size_t length;
        // How often the cipher text is decrypted afterwards. With 0 the next encryption follows
        // this one directly; with 2 two decryptions with the same key follow each other.
        int readsBack = 1;
    };
    // The order matters: neighbouring cases switch or repeat key, key size and direction, so any
    // state kept between calls would show.
    const Case cases[] = {
        {"empty", 128, &kTestKey, 0},
        {"under a block", 128, &kTestKey, 15},
        {"one block", 128, &kTestKey, 16},
        {"a block and one", 128, &other, 17},
        {"long", 128, &kTestKey, 1000},
        {"a wider key", 256, &other, 33},
        {"the first key again", 128, &kTestKey, 48},
        {"a middle key", 192, &other, 5},
        {"stored, not read back", 128, &kTestKey, 40, 0},
        {"stored again with the same key", 128, &kTestKey, 7, 0},
        {"and read back twice", 128, &kTestKey, 64, 2},
    };
    // The second round lets the first case follow the last one too, and repeats each key after
    // others have been used.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string plain(c.length, '\0');
            for (std::size_t i = 0; i < c.length; ++i) plain[i] = static_cast<char>('a' + (i * 7 + c.length) % 26);
            const auto* key = reinterpret_cast<const unsigned char*>(c.key->data());
            std::vector<unsigned char> out(c.length / 16 * 16 + 16, 0);
            int length = 0;
            ASSERT_EQ(AESCrypto::encode(key, c.keyBits, reinterpret_cast<const unsigned char*>(plain.data()),
                                        static_cast<int>(c.length), out.data(), &length),
                      1);
            ASSERT_EQ(static_cast<std::size_t>(length), out.size());
            // The reference: the padded text through a context of its own.
            const EVP_CIPHER* cipher = c.keyBits == 128   ? EVP_aes_128_cbc()
                                       : c.keyBits == 192 ? EVP_aes_192_cbc()
                                                          : EVP_aes_256_cbc();
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            EVP_CipherInit_ex(ctx, cipher, nullptr, key, key, 1);
            EVP_CIPHER_CTX_set_padding(ctx, 0);
            const std::size_t pad = out.size() - c.length;
            const std::string padded = plain + std::string(pad, static_cast<char>(pad));
            std::vector<unsigned char> expected(out.size());
            int n = 0;
            // The input is whole blocks and padding is off, so this call writes all the output and
            // no final call is needed.
            EVP_CipherUpdate(ctx, expected.data(), &n, reinterpret_cast<const unsigned char*>(padded.data()),
                             static_cast<int>(padded.size()));
            EVP_CIPHER_CTX_free(ctx);
            EXPECT_EQ(out, expected);
            for (int read = 0; read < c.readsBack; ++read) {
                std::vector<unsigned char> back(out.size());
                int plainLength = 0;
                ASSERT_EQ(AESCrypto::decode(key, c.keyBits, out.data(), length, back.data(), &plainLength), 1);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), static_cast<std::size_t>(plainLength)),
                          plain);
            }
        }
    }
}

}  // namespace
