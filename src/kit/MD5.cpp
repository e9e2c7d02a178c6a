/*
 * Computes an MD5 digest over input that may come in pieces of differing size. update gathers
 * bytes in _buffer and passes each full 64-byte block to transform, which mixes it into the four
 * words of _state. The first call of digest or toString runs finish, which pads the input and
 * writes _digest; from then on update does nothing until reset.
 */
#include "kit/MD5.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// The count must lie between 1 and 31, since a shift by 32 is undefined; kShift holds 4 to 23. For
// example, 0x80000001 rotated by 4 gives 0x00000018.
constexpr std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

MD5::MD5() { reset(); }

MD5::MD5(const void* input, std::size_t length) : MD5() { update(input, length); }

MD5::MD5(const std::string& text) : MD5() { update(text); }

MD5::MD5(std::istream& in) : MD5() { update(in); }

void MD5::reset() {
    _state[0] = 0x67452301;
    _state[1] = 0xefcdab89;
    _state[2] = 0x98badcfe;
    _state[3] = 0x10325476;
    _bitCount = 0;
    std::memset(_buffer, 0, sizeof _buffer);
    std::memset(_digest, 0, sizeof _digest);
    _finished = false;
}

void MD5::update(const void* input, std::size_t length) {
    if (_finished) return;
    const auto* bytes = static_cast<const std::uint8_t*>(input);
    // The buffer's fill level is derived from the bit count, so it must be read before the count
    // rises: after 70 bytes it is 70 % 64 = 6.
    std::size_t used = static_cast<std::size_t>((_bitCount / 8) % 64);
    _bitCount += static_cast<std::uint64_t>(length) * 8;
    while (length > 0) {
        const std::size_t take = std::min(length, 64 - used);
        std::memcpy(_buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used == 64) {
            transform(_buffer);
            used = 0;
        }
    }
}

void MD5::update(const std::string& text) { update(text.data(), text.size()); }

void MD5::update(std::istream& in) {
    char chunk[4096];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and sets the fail state, yet its bytes still count,
        // so they are hashed before the loop tests the stream again.
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        update(chunk, static_cast<std::size_t>(got));
    }
}

void MD5::transform(const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (std::size_t i = 0; i < 16; ++i) {
        // Words are built low byte first by shifts, whatever the host's byte order: bytes 01 02 03
        // 04 give 0x04030201.
        m[i] = static_cast<std::uint32_t>(block[i * 4]) | static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
    }
    std::uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d becomes a only after a has been used in the sum below; f was computed above
        // from the words before they move.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    _state[0] += a;
    _state[1] += b;
    _state[2] += c;
    _state[3] += d;
}

void MD5::finish() {
    std::uint8_t length[8];
    // The length is taken before padding, because update also counts the padding bytes.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(_bitCount >> (8 * i));
    const std::size_t used = static_cast<std::size_t>((_bitCount / 8) % 64);
    // Leaves exactly 8 bytes of a block for the length: 3 used bytes take 53 of padding, 56 take
    // 64. The result lies between 1 and 64, so the 0x80 marker always fits and kPad is long
    // enough.
    const std::size_t padding = used < 56 ? 56 - used : 120 - used;
    static const std::uint8_t kPad[64] = {0x80};
    update(kPad, padding);
    update(length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) _digest[i * 4 + j] = static_cast<std::uint8_t>(_state[i] >> (8 * j));
    }
    // Set last, since update would otherwise ignore the padding and the length.
    _finished = true;
}

const std::uint8_t* MD5::digest() {
    if (!_finished) finish();
    // Points into this object, so the bytes last only as long as it does and reset zeroes them.
    return _digest;
}

std::string MD5::toString() { return bytesToHexString(digest(), 16); }

std::string MD5::bytesToHexString(const void* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(kDigits[in[i] >> 4]);
        out.push_back(kDigits[in[i] & 0x0f]);
    }
    return out;
}
