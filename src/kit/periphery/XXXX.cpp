/*
 * Enciphers and deciphers arrays of 64-bit words with XXTEA, and builds on that to turn short
 * texts into hexadecimal digits and back. Both text calls fill a zeroed stack buffer and share one
 * helper that ciphers its first two words, the sign of the word count choosing the direction. The
 * key is computed from the build setting at compile time, so a malformed setting stops the build.
 */
#include "kit/periphery/XXXX.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/periphery/XxteaKey.h"

namespace {

constexpr uint64_t kDelta = 0x9e3779b9ULL;
constexpr size_t kBufferSize = 1024;

constexpr uint64_t hexValue(char c) {
    return (c >= '0' && c <= '9')   ? uint64_t(c - '0')
           : (c >= 'a' && c <= 'f') ? uint64_t(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? uint64_t(c - 'A' + 10)
                                    : throw "the XXTEA key setting holds a character that is not hexadecimal";
}

// Reads 16 digits, the first being the most significant, so index 1 starts at digit 16. Since kk
// is constinit, reaching the throw in hexValue is a compile error.
constexpr uint64_t keyWord(int index) {
    uint64_t word = 0;
    for (int i = 0; i < 16; ++i) word = (word << 4) | hexValue(WARELOFT_XXTEA_KEY[index * 16 + i]);
    return word;
}

// 65 is the 64 digits of four words plus the literal's closing zero.
static_assert(sizeof(WARELOFT_XXTEA_KEY) == 65, "the XXTEA key setting must be 64 hexadecimal digits");

uint64_t mx(uint64_t z, uint64_t y, uint64_t sum, const uint64_t* k, long p, uint64_t e) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

// Assembled byte by byte, so the result does not depend on the machine's byte order.
uint64_t loadLittleEndian(const unsigned char* bytes) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
    return word;
}

void storeLittleEndian(uint64_t word, unsigned char* bytes) {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(word & 0xFF);
        word >>= 8;
    }
}

void cipherHead(unsigned char* buffer, long n) {
    uint64_t words[2] = {loadLittleEndian(buffer), loadLittleEndian(buffer + 8)};
    XXXX::OOOO(words, n, XXXX::kk);
    storeLittleEndian(words[0], buffer);
    storeLittleEndian(words[1], buffer + 8);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// NOLINTNEXTLINE(cert-err58-cpp): constinit, so the compiler builds it and nothing runs at start-up
constinit const uint64_t XXXX::kk[4] = {keyWord(0), keyWord(1), keyWord(2), keyWord(3)};

long XXXX::OOOO(uint64_t* v, long n, const uint64_t* k) {
    if (n > 1) {
        // Fewer words get more rounds: 2 words give 6 + 26 = 32, 60 words give 6.
        uint64_t rounds = 6 + 52 / static_cast<uint64_t>(n);
        uint64_t sum = 0;
        uint64_t z = v[n - 1];
        uint64_t y = 0;
        while (rounds-- > 0) {
            sum += kDelta;
            const uint64_t e = (sum >> 2) & 3;
            long p = 0;
            for (; p < n - 1; ++p) {
                y = v[p + 1];
                z = v[p] += mx(z, y, sum, k, p, e);
            }
            // The loop leaves p at n - 1, which picks the key word for the last element; its right
            // neighbour is v[0].
            y = v[0];
            z = v[n - 1] += mx(z, y, sum, k, p, e);
        }
        return 0;
    }
    if (n < -1) {
        n = -n;
        uint64_t rounds = 6 + 52 / static_cast<uint64_t>(n);
        // Starts at the sum enciphering ended with and steps down to exactly 0, undoing the rounds
        // last to first.
        uint64_t sum = rounds * kDelta;
        uint64_t y = v[0];
        uint64_t z = 0;
        while (sum != 0) {
            const uint64_t e = (sum >> 2) & 3;
            long p = n - 1;
            for (; p > 0; --p) {
                z = v[p - 1];
                y = v[p] -= mx(z, y, sum, k, p, e);
            }
            z = v[n - 1];
            y = v[0] -= mx(z, y, sum, k, p, e);
            sum -= kDelta;
        }
        return 0;
    }
    return 1;
}

std::string XXXX::XXOO(const std::string& text) {
    if (text.size() >= kBufferSize) return "";
    unsigned char buffer[kBufferSize] = {};
    std::copy(text.begin(), text.end(), buffer);
    cipherHead(buffer, 2);
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(512);
    for (size_t i = 0; i < 256; ++i) {
        hex += digits[buffer[i] >> 4];
        hex += digits[buffer[i] & 0x0F];
    }
    return hex;
}

std::string XXXX::OOXX(const std::string& hex) {
    if (hex.size() >= kBufferSize) return "";
    unsigned char buffer[kBufferSize] = {};
    // A lone last digit is dropped. At most 511 bytes are filled, so a zero remains to end the
    // string built below.
    const size_t pairs = hex.size() / 2;
    for (size_t i = 0; i < pairs; ++i) {
        const int high = hexDigit(hex[i * 2]);
        const int low = hexDigit(hex[i * 2 + 1]);
        if (high < 0 || low < 0) return "";
        buffer[i] = static_cast<unsigned char>(high * 16 + low);
    }
    cipherHead(buffer, -2);
    return std::string(reinterpret_cast<const char*>(buffer));
}
