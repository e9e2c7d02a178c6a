/*
 * Converts bytes to Base64 text and back, three bytes against four characters at a time. Both
 * directions collect a group in one 24-bit number and cut it up with shifts: encode looks each
 * 6-bit piece up in the alphabet, decode rebuilds the pieces through valueOf. Neither direction
 * keeps state between calls.
 */
#include "kit/Base64.h"

#include "engine/Log.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet by ranges. "=" also ends up as 0, so padding adds only zero bits and
// decode has to count it separately.
unsigned valueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

}  // namespace

std::string Base64::encode(const unsigned char* bytes, int length) {
    std::string out;
    if (length <= 0 || !bytes) return out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 = 2 groups, so 8 characters.
    out.reserve(static_cast<std::size_t>((length + 2) / 3) * 4);
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One byte fills two characters, the second padded with four zero bits: 0x4D splits into 19
    // and 16, giving "TQ==".
    if (length - i == 1) {
        const unsigned v = bytes[i] << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (length - i == 2) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

int Base64::decode(const std::string& text, std::string* out, int* decodedLength) {
    if (text.size() % 4 != 0) {
        engine::log("Error, input string length is %d, should be a multiple of 4 .", static_cast<int>(text.size()));
        return 0;
    }
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    long counted = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const auto c = static_cast<unsigned char>(text[i + j]);
            if (c == '=') ++padding;
            v = v << 6 | valueOf(c);
        }
        bytes += static_cast<char>(v >> 16 & 0xff);
        bytes += static_cast<char>(v >> 8 & 0xff);
        bytes += static_cast<char>(v & 0xff);
        // "TQ==" yields the bytes 4D 00 00 but counts 1; the resize after the loop cuts the two
        // filler bytes off.
        counted += 3 - padding;
    }
    // A group of four "=" would count -1; never give a negative length.
    if (counted < 0) counted = 0;
    bytes.resize(static_cast<std::size_t>(counted));
    if (out) *out = std::move(bytes);
    if (decodedLength) *decodedLength = static_cast<int>(counted);
    return 1;
}
