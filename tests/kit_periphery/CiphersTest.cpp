/*
 * Checks four ciphers against fixture files and known values: DESCrypto, DESFileCrypto, zvkDES2
 * and XXXX. The helpers at the top turn fixture lines of hex into bytes or 64-bit words, and
 * results are mostly compared as upper-case hex so that a failure can be read. The DES classes
 * treat the end of the data differently: DESCrypto adds counted padding, zvkDES2 fills with zero
 * bytes and may add a whole zero block, and DESFileCrypto fills only an unfinished block. Much of
 * the length checking here pins down those differences.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/TestHooks.h"
#include "kit/periphery/DESCrypto.h"
#include "kit/periphery/DESFileCrypto.h"
#include "kit/periphery/XXXX.h"
#include "kit/periphery/zvkDES2.h"

namespace {

using Bytes = std::string;

// A lone "-" stands for no bytes, since an empty field would vanish when the line is split at
// spaces. An odd last digit is ignored, and a pair that does not start with a hex digit makes stoi
// throw.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The high half of the byte comes first, so 0xA5 gives "A5". The letters are upper case, as the
// ciphers' own hex output is.
std::string toHex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The pointer is good only as long as the string. A temporary argument lasts to the end of the
// full expression, which covers the calls below.
const unsigned char* u(const Bytes& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// Blank lines and lines starting with "#" are skipped. A file that cannot be opened yields no
// lines, which is recorded as a failure so that a loop over nothing does not pass unnoticed.
std::vector<std::string> fixtureLines(const std::string& name) {
    std::ifstream in(std::string(WARELOFT_FIXTURES) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    EXPECT_FALSE(lines.empty()) << name;
    return lines;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

struct Vector {
    Bytes key, plain, cipher;
};

// Each line holds key, plaintext and ciphertext in hex. A line with another number of fields is
// reported and left out, so the fields are not read past their end.
std::vector<Vector> vectors(const std::string& name) {
    std::vector<Vector> out;
    for (const std::string& line : fixtureLines(name)) {
        const std::vector<std::string> w = words(line);
        EXPECT_EQ(w.size(), 3u) << line;
        if (w.size() == 3) out.push_back({fromHex(w[0]), fromHex(w[1]), fromHex(w[2])});
    }
    return out;
}

TEST(DESCryptoTest, MatchesOpenSslCbcWithZeroIv) {
    for (const Vector& v : vectors("des_cbc.txt")) {
        // Padding adds between one and eight bytes, so eight spare bytes are enough for any
        // length.
        std::vector<unsigned char> out(v.plain.size() + 8);
        int outLength = 0;
        ASSERT_TRUE(DESCrypto::encode(v.key, u(v.plain), static_cast<int>(v.plain.size()), out.data(), outLength));
        // The length always grows to the next multiple of 8: 10 bytes give 16, and 16 give 24.
        ASSERT_EQ(outLength, static_cast<int>((v.plain.size() / 8 + 1) * 8));
        EXPECT_EQ(toHex(out.data(), outLength), toHex(u(v.cipher), v.cipher.size()));

        std::vector<unsigned char> back(v.cipher.size());
        int backLength = 0;
        ASSERT_TRUE(
            DESCrypto::decode(v.key, u(v.cipher), static_cast<int>(v.cipher.size()), back.data(), backLength, true));
        // The reported length is used because the plaintext may contain zero bytes.
        EXPECT_EQ(Bytes(reinterpret_cast<const char*>(back.data()), backLength), v.plain);
    }
}

TEST(DESCryptoTest, EightBytesGainAWholeBlockOfPadding) {
    const Bytes key = "k3yDES!!";
    const Bytes plain = "ABCDEFGH";
    unsigned char out[16];
    int outLength = 0;
    ASSERT_TRUE(DESCrypto::encode(key, u(plain), 8, out, outLength));
    ASSERT_EQ(outLength, 16);

    unsigned char raw[16];
    int rawLength = 0;
    // With false as the last argument the padding stays in the output: eight bytes, each holding
    // the count 8. The same call with true removes them.
    ASSERT_TRUE(DESCrypto::decode(key, out, 16, raw, rawLength, false));
    EXPECT_EQ(rawLength, 16);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(raw), 8), plain);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(raw[i], 0x08);

    int plainLength = 0;
    ASSERT_TRUE(DESCrypto::decode(key, out, 16, raw, plainLength, true));
    EXPECT_EQ(plainLength, 8);
}

TEST(DESCryptoTest, DecodeRefusals) {
    const Bytes key = "k3yDES!!";
    unsigned char out[32];
    int outLength = -7;
    {
        // The log capture is limited to this block, so it covers just the refused call.
        engine::test::LogCapture log;
        unsigned char twelve[12] = {};
        EXPECT_FALSE(DESCrypto::decode(key, twelve, 12, out, outLength, true));
        EXPECT_TRUE(log.contains("inputSize must be a multiple of 8, decode fail."));
    }
    EXPECT_FALSE(DESCrypto::decode(key, out, 0, out, outLength, true));

    // A block whose last deciphered byte is 0, then one whose last byte is 9.
    for (const unsigned char last : {0x00, 0x09}) {
        unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, last};
        // Eight bytes of plaintext encipher to 16, the second block being padding. Decoding only
        // the first 8 makes the chosen byte the last one, where the padding count is looked for.
        // Counts of 0 and 9 are outside 1 to 8, so stripping fails while plain decoding succeeds.
        unsigned char cipher[16];
        int cipherLength = 0;
        ASSERT_TRUE(DESCrypto::encode(key, plain, 8, cipher, cipherLength));
        EXPECT_FALSE(DESCrypto::decode(key, cipher, 8, out, outLength, true)) << int(last);
        EXPECT_TRUE(DESCrypto::decode(key, cipher, 8, out, outLength, false));
        EXPECT_EQ(outLength, 8);
    }
    // The key has five bytes instead of eight and is refused; the data itself would be accepted.
    EXPECT_FALSE(DESCrypto::encode("short", u(key), 8, out, outLength));
}

TEST(ZvkDES2Test, SingleBlocksMatchOpenSslEcb) {
    for (const Vector& v : vectors("des_ecb.txt")) {
        zvkDES2 des;
        // The second argument chooses one of two key slots, and the later calls must name the same
        // slot.
        des.InitializeKey(u(v.key), 1);
        for (size_t offset = 0; offset < v.plain.size(); offset += 8) {
            des.EncryptData(u(v.plain) + offset, 1);
            EXPECT_EQ(toHex(des.GetCiphertextInBytes(), 8), toHex(u(v.cipher) + offset, 8));
            EXPECT_EQ(std::string(des.GetCiphertextInHex()), toHex(u(v.cipher) + offset, 8));
            des.DecryptData(u(v.cipher) + offset, 1);
            // Compares only up to the first zero byte of the expected text and at most one block,
            // so bytes after a zero are not checked.
            EXPECT_EQ(std::memcmp(des.GetPlaintext(), v.plain.data() + offset,
                                  std::min<size_t>(8, std::strlen(v.plain.c_str() + offset))),
                      0);
        }
    }
}

TEST(ZvkDES2Test, KnownBlockInEveryForm) {
    // The worked example of the DES standard's literature.
    zvkDES2 des;
    const Bytes key = fromHex("133457799BBCDFF1");
    des.InitializeKey(u(key), 0);
    des.EncryptData(u(fromHex("0123456789ABCDEF")), 0);
    EXPECT_STREQ(des.GetCiphertextInHex(), "85E813540F0AB405");
    EXPECT_STREQ(des.GetCiphertextInBinary(), "1000010111101000000100110101010000001111000010101011010000000101");

    // The two slots hold separate keys; parity bits do not matter.
    const Bytes other = fromHex("123457799BBCDFF0");
    des.InitializeKey(u(other), 1);
    des.EncryptData(u(fromHex("0123456789ABCDEF")), 1);
    EXPECT_STREQ(des.GetCiphertextInHex(), "85E813540F0AB405");
    // Replaces the key in slot 1, then enciphers with slot 0 to show that its key was left alone.
    des.InitializeKey(u(Bytes("abcdefgh")), 1);
    des.EncryptData(u(fromHex("0123456789ABCDEF")), 0);
    EXPECT_STREQ(des.GetCiphertextInHex(), "85E813540F0AB405");
}

TEST(ZvkDES2Test, BitHelpers) {
    unsigned char bits[16];
    const unsigned char bytes[2] = {0xA5, 0x0F};
    // The length counts bits, not bytes, and the highest bit comes first: 0xA5 becomes
    // 1,0,1,0,0,1,0,1.
    zvkDES2::Bytes2Bits(bytes, bits, 16);
    const unsigned char expected[16] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(bits, expected, 16), 0);
    // Starts with all bits set, so the result is right only if Bits2Bytes also clears bits.
    unsigned char back[2] = {0xFF, 0xFF};
    zvkDES2::Bits2Bytes(back, bits, 16);
    EXPECT_EQ(back[0], 0xA5);
    EXPECT_EQ(back[1], 0x0F);
    char hex[4];
    zvkDES2::Bits2Hex(hex, bits, 16);
    // Bits2Hex fills exactly four characters here and the array has no room for a terminator,
    // hence the explicit length.
    EXPECT_EQ(std::string(hex, 4), "A50F");
    // Must be a writable array, because Hex2Bits changes the characters it reads.
    char text[] = "A50F";
    unsigned char fromText[16];
    zvkDES2::Hex2Bits(text, fromText, 16);
    EXPECT_EQ(std::memcmp(fromText, expected, 16), 0);
    EXPECT_EQ(text[0], 10);  // turned into its value in place
    unsigned char four[4];
    // Four bits, highest first: 6 is 0110.
    zvkDES2::Int2Bits(6, four);
    const unsigned char six[4] = {0, 1, 1, 0};
    EXPECT_EQ(std::memcmp(four, six, 4), 0);
}

TEST(ZvkDES2Test, AnyLengthBlocks) {
    const Bytes key = "k3yDES!!";
    zvkDES2 des;
    des.InitializeKey(u(key), 0);
    // A second object with the same key enciphers single blocks for comparison without disturbing
    // the results held in the first.
    zvkDES2 reference;
    reference.InitializeKey(u(key), 0);

    const Bytes sixteen = "0123456789abcdef";
    ASSERT_TRUE(des.EncryptAnyLength(u(sixteen), 16, 0));
    // 24 bytes: two blocks of data and a block of zero bytes, then the terminator.
    const Bytes cipher(reinterpret_cast<const char*>(des.GetCiphertextAnyLength()), 24);
    const unsigned char zeros[8] = {};
    reference.EncryptData(zeros, 0);
    EXPECT_EQ(toHex(u(cipher) + 16, 8), toHex(reference.GetCiphertextInBytes(), 8));
    EXPECT_EQ(des.GetCiphertextAnyLength()[24], 0);

    ASSERT_TRUE(des.DecryptAnyLength(u(cipher), 24, 0));
    // The zero block comes back as eight zero bytes: deciphering does not restore the original
    // length, so a caller has to know it.
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(des.GetPlaintextAnyLength()), 24), sixteen + Bytes(8, '\0'));

    // Both lengths give one block: 0 enciphers eight zero bytes, and 3 enciphers "012" followed by
    // five zeros.
    for (const unsigned length : {0u, 3u}) {
        ASSERT_TRUE(des.EncryptAnyLength(u(sixteen), length, 0));
        unsigned char block[8] = {};
        std::memcpy(block, sixteen.data(), length);
        reference.EncryptData(block, 0);
        EXPECT_EQ(toHex(des.GetCiphertextAnyLength(), 8), toHex(reference.GetCiphertextInBytes(), 8)) << length;
        EXPECT_EQ(des.GetCiphertextAnyLength()[8], 0);
    }
}

TEST(ZvkDES2Test, AnyLengthRefusesWhatDoesNotFitItsBuffer) {
    zvkDES2 des;
    des.InitializeKey(u(Bytes("k3yDES!!")), 0);
    // Longer than any length passed below, so the calls that are accepted have enough bytes to
    // read.
    const std::vector<unsigned char> data(9000, 'x');
    EXPECT_TRUE(des.EncryptAnyLength(data.data(), zvkDES2::kMaxPlaintextAnyLength, 0));
    EXPECT_FALSE(des.EncryptAnyLength(data.data(), zvkDES2::kMaxPlaintextAnyLength + 1, 0));
    // Only slots 0 and 1 are accepted.
    EXPECT_FALSE(des.EncryptAnyLength(data.data(), 8, 2));
    // 8184 is 1023 blocks and is taken; one block more is refused, and so is 12, which is no
    // multiple of 8.
    EXPECT_TRUE(des.DecryptAnyLength(data.data(), 8184, 0));
    EXPECT_FALSE(des.DecryptAnyLength(data.data(), 8192, 0));
    EXPECT_FALSE(des.DecryptAnyLength(data.data(), 12, 0));
}

TEST(DESFileCryptoTest, BlocksWithoutChainingMatchOpenSslEcb) {
    for (const Vector& v : vectors("des_ecb.txt")) {
        long outLength = 0;
        const auto cipher = DESFileCrypto::encryptData(u(v.plain), static_cast<long>(v.plain.size()), v.key, outLength);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(toHex(cipher.get(), static_cast<size_t>(outLength)), toHex(u(v.cipher), v.cipher.size()));
    }
}

TEST(DESFileCryptoTest, LengthsAndRoundTrip) {
    const Bytes key = "fileKey1";
    long outLength = 0;
    const Bytes sixteen = "0123456789abcdef";
    ASSERT_TRUE(DESFileCrypto::encryptData(u(sixteen), 16, key, outLength));
    // Data that already fills its blocks gains nothing, unlike with DESCrypto, where 16 bytes
    // become 24.
    EXPECT_EQ(outLength, 16);

    const Bytes ten = "0123456789";
    const auto cipher = DESFileCrypto::encryptData(u(ten), 10, key, outLength);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(outLength, 16);
    long plainLength = 0;
    const auto plain = DESFileCrypto::decryptData(cipher.get(), outLength, key, plainLength);
    ASSERT_TRUE(plain);
    // The six fill bytes are gone and the length is back to 10.
    EXPECT_EQ(plainLength, 10);
    // Built without a length, so this also needs a zero byte after the plaintext.
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(plain.get())), ten);
    EXPECT_EQ(DESFileCrypto::getOOXXDataWithSrcData(cipher.get(), outLength, key), ten);

    EXPECT_FALSE(DESFileCrypto::decryptData(cipher.get(), 12, key, plainLength));
    EXPECT_FALSE(DESFileCrypto::encryptData(u(ten), 10, "short", outLength));
    // The string form reports a refusal as an empty string, where decryptData returns an empty
    // pointer.
    EXPECT_EQ(DESFileCrypto::getOOXXDataWithSrcData(cipher.get(), 15, key), "");
}

TEST(DESFileCryptoTest, DecipheringDropsEachBlocksZeroFill) {
    // A zero byte inside a block ends that block's plaintext; the next block still follows.
    const Bytes key = "fileKey1";
    // The explicit length keeps the zero and what follows it. The first block yields "ab" and
    // loses "cdefg"; the second is whole, so ten characters remain.
    const Bytes data = Bytes("ab\0cdefg", 8) + "hijklmno";
    long outLength = 0;
    const auto cipher = DESFileCrypto::encryptData(u(data), 16, key, outLength);
    long plainLength = 0;
    const auto plain = DESFileCrypto::decryptData(cipher.get(), outLength, key, plainLength);
    ASSERT_TRUE(plain);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(plain.get()), static_cast<size_t>(plainLength)), "abhijklmno");
}

TEST(DESFileCryptoTest, ReadsAFileEncipheredByAnotherTool) {
    const std::string fixtures = WARELOFT_FIXTURES;
    long size = 0;
    EXPECT_TRUE(DESFileCrypto::getFileData(fixtures + "/file_cipher.bin", size));
    EXPECT_EQ(size, 32);
    EXPECT_EQ(DESFileCrypto::getOOXXDataWithFileName(fixtures + "/file_cipher.bin", "fileKey1"),
              TempDir::read(fixtures + "/file_cipher.txt"));
    EXPECT_FALSE(DESFileCrypto::getFileData(fixtures + "/missing.bin", size));
    // The size is set back to 0 on failure and does not keep the 32 of the earlier read.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(DESFileCrypto::getOOXXDataWithFileName(fixtures + "/missing.bin", "fileKey1"), "");
}

std::vector<uint64_t> parseWords(const std::string& text) {
    std::vector<uint64_t> out;
    for (const std::string& w : words(text)) out.push_back(std::stoull(w, nullptr, 16));
    return out;
}

// The first fixture line is the key of four 64-bit words; each other line holds plain words, a
// slash and the cipher words.
TEST(XXXXTest, MatchesAnIndependentXxtea64) {
    const std::vector<std::string> lines = fixtureLines("xxtea64.txt");
    ASSERT_GE(lines.size(), 2u);
    const std::vector<uint64_t> key = parseWords(lines[0]);
    ASSERT_EQ(key.size(), 4u);
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t slash = lines[i].find('/');
        std::vector<uint64_t> v = parseWords(lines[i].substr(0, slash));
        // Kept as a copy because the words are changed in place.
        const std::vector<uint64_t> plain = v;
        const std::vector<uint64_t> cipher = parseWords(lines[i].substr(slash + 1));
        const long n = static_cast<long>(v.size());
        EXPECT_EQ(XXXX::OOOO(v.data(), n, key.data()), 0);
        EXPECT_EQ(v, cipher) << lines[i];
        // A negative count deciphers that many words, which must bring back the copy.
        EXPECT_EQ(XXXX::OOOO(v.data(), -n, key.data()), 0);
        EXPECT_EQ(v, plain);
    }
}

TEST(XXXXTest, TooFewWordsChangeNothing) {
    const uint64_t key[4] = {1, 2, 3, 4};
    // At least two words are needed in either direction. With fewer, the call returns 1 instead of
    // 0 and leaves the array as it was.
    for (const long n : {1L, 0L, -1L}) {
        uint64_t v[2] = {0x1111, 0x2222};
        EXPECT_EQ(XXXX::OOOO(v, n, key), 1);
        EXPECT_EQ(v[0], 0x1111u);
        EXPECT_EQ(v[1], 0x2222u);
    }
}

TEST(XXXXTest, TextCipherWithTheBuiltInKey) {
    const std::vector<std::string> lines = fixtureLines("xxoo.txt");
    ASSERT_GE(lines.size(), 2u);
    const std::vector<uint64_t> fixtureKey = parseWords(lines[0]);
    // The expected texts hold only for the key they were made with, so a build with a different
    // one skips the comparison instead of failing.
    if (!std::equal(fixtureKey.begin(), fixtureKey.end(), XXXX::kk))
        GTEST_SKIP() << "built with a key other than the default";
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t slash = lines[i].find('/');
        // Taking the first word removes the spaces round the slash; an empty text is written as
        // "-" and handled by fromHex.
        const Bytes text = fromHex(words(lines[i].substr(0, slash))[0]);
        const std::string hex = words(lines[i].substr(slash + 1))[0];
        EXPECT_EQ(XXXX::XXOO(text), hex);
        EXPECT_EQ(XXXX::OOXX(hex), text);
    }
}

TEST(XXXXTest, TextCipherForm) {
    // 33 bytes, so 17 lie beyond the first 16 and should appear as 34 readable digits starting at
    // digit 32.
    const std::string text = "a text of more than sixteen bytes";
    const std::string hex = XXXX::XXOO(text);
    // The output is 512 digits, or 256 bytes, whatever the length of this text.
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // Bytes 16 on stay in the clear.
    EXPECT_EQ(hex.substr(32, 2 * (text.size() - 16)), toHex(u(text) + 16, text.size() - 16));
    EXPECT_EQ(XXXX::OOXX(hex), text);

    std::string lower = hex;
    // The cast matters because tolower is undefined for negative char values. Deciphering has to
    // accept lower-case digits too.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(XXXX::OOXX(lower), text);

    EXPECT_EQ(XXXX::OOXX(XXXX::XXOO("")), "");
    // One byte less than the 256 that the output stands for.
    const std::string longest(255, 'w');
    EXPECT_EQ(XXXX::OOXX(XXXX::XXOO(longest)), longest);
}

TEST(XXXXTest, RefusesTextsThatOverrunTheBuffer) {
    EXPECT_EQ(XXXX::XXOO(std::string(1024, 'a')), "");
    // The last accepted length; the result is still 512 digits and does not grow with the input.
    EXPECT_EQ(XXXX::XXOO(std::string(1023, 'a')).size(), 512u);
    EXPECT_EQ(XXXX::OOXX(std::string(1024, 'A')), "");
    // The length of 32 is well within bounds, so it is the characters "zz", which are not hex
    // digits, that cause the refusal.
    EXPECT_EQ(XXXX::OOXX("zz" + std::string(30, '0')), "");
}

}  // namespace
