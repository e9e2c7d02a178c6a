/*
 * Implements the DES block cipher on arrays that hold one bit per byte, which lets each
 * permutation be a plain table lookup. InitializeKey turns an 8-byte key into 16 sub-keys kept in
 * one of two slots, and must run for a slot before data is ciphered with it. EncryptData and
 * DecryptData handle one 8-byte block and leave the result in member buffers, from which the
 * getters build text. The any-length calls run them block by block, so they also overwrite those
 * single-block results. Because of this shared state, one object cannot serve two threads at once.
 */
#include "kit/periphery/zvkDES2.h"

#include <cstring>

namespace {

// This and the other permutation tables hold 1-based source positions, the first bit being the top
// bit of the first byte.
const unsigned char kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
                               14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                               27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kIP: kIP sends bit 58 to place 1, and entry 58 here is 1.
const unsigned char kIPInverse[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                      38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                      36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                      34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 bits to 48 by using the bits at the edges of each group of four twice, so neighbouring
// S-boxes share input.
const unsigned char kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                              12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                              22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

const unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                              2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Positions 8, 16 and so on up to 64 are absent, so the lowest bit of each key byte has no effect.
// The first 28 entries form one half of the key and the rest the other.
const unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

const unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The turns add up to 28, the length of a half, so the halves are back at their start after round
// 16.
const unsigned char kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Indexed by box, row and column; each value fits in four bits.
const unsigned char kS[8][4][16] = {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
                                     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
                                     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
                                     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
                                    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
                                     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
                                     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
                                     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
                                    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
                                     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
                                     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
                                     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
                                    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
                                     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
                                     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
                                     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
                                    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
                                     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
                                     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
                                     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
                                    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
                                     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
                                     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
                                     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
                                    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
                                     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
                                     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
                                     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
                                    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
                                     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
                                     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
                                     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Entry 58 at index 0 means out[0] = in[57]. The two arrays must not overlap, since an input bit
// may be needed after its place was written.
void permute(const unsigned char* in, unsigned char* out, const unsigned char* table, unsigned count) {
    for (unsigned i = 0; i < count; ++i) out[i] = in[table[i] - 1];
}

}  // namespace

// Until a block is ciphered, the getters therefore give zero digits and an empty text.
zvkDES2::zvkDES2() {
    std::memset(m_cipherBits, 0, sizeof m_cipherBits);
    std::memset(m_plainBits, 0, sizeof m_plainBits);
    std::memset(m_cipherBytes, 0, sizeof m_cipherBytes);
    std::memset(m_plainBytes, 0, sizeof m_plainBytes);
    std::memset(m_cipherBinary, 0, sizeof m_cipherBinary);
    std::memset(m_cipherHex, 0, sizeof m_cipherHex);
    std::memset(m_plaintext, 0, sizeof m_plaintext);
    std::memset(m_cipherAnyLength, 0, sizeof m_cipherAnyLength);
    std::memset(m_plainAnyLength, 0, sizeof m_plainAnyLength);
}

// The count is in bits, here and in the conversions below. The highest bit comes first: 0xA1
// becomes 1,0,1,0,0,0,0,1.
void zvkDES2::Bytes2Bits(const unsigned char* bytes, unsigned char* bits, unsigned count) {
    for (unsigned i = 0; i < count; ++i) bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
}

void zvkDES2::Bits2Bytes(unsigned char* bytes, const unsigned char* bits, unsigned count) {
    // The bits are ORed in below, so old contents must be cleared first. The count has to be a
    // multiple of 8 for the last byte to be cleared too.
    std::memset(bytes, 0, count / 8);
    for (unsigned i = 0; i < count; ++i) bytes[i / 8] |= static_cast<unsigned char>((bits[i] & 1) << (7 - i % 8));
}

// Writes no closing zero; the caller adds it. The bits 1,0,1,1 make 11 and give 'B'.
void zvkDES2::Bits2Hex(char* hex, const unsigned char* bits, unsigned count) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count / 4; ++i) {
        const unsigned value = (bits[i * 4] << 3) | (bits[i * 4 + 1] << 2) | (bits[i * 4 + 2] << 1) | bits[i * 4 + 3];
        hex[i] = digits[value & 0x0F];
    }
}

// Overwrites the digits in place with their values 0 to 15, so the array is no longer text
// afterwards. Characters other than 0-9 and A-F, lower-case letters included, count as 0.
void zvkDES2::Hex2Bits(char* hex, unsigned char* bits, unsigned count) {
    for (std::size_t i = 0; i < count / 4; ++i) {
        const char c = hex[i];
        if (c >= '0' && c <= '9') hex[i] = static_cast<char>(c - '0');
        else if (c >= 'A' && c <= 'F') hex[i] = static_cast<char>(c - 'A' + 10);
        else hex[i] = 0;
        Int2Bits(static_cast<unsigned>(hex[i]), bits + i * 4);
    }
}

// Only the low four bits are used, highest first: 13 gives 1,1,0,1.
void zvkDES2::Int2Bits(unsigned value, unsigned char* bits) {
    for (unsigned i = 0; i < 4; ++i) bits[i] = (value >> (3 - i)) & 1;
}

void zvkDES2::XOR(const unsigned char* a, const unsigned char* b, unsigned count, unsigned char* out) {
    for (unsigned i = 0; i < count; ++i) out[i] = a[i] ^ b[i];
}

void zvkDES2::InitialPermuteData(const unsigned char* in, unsigned char* out) { permute(in, out, kIP, 64); }

void zvkDES2::ExpansionR(const unsigned char* in, unsigned char* out) { permute(in, out, kE, 48); }

void zvkDES2::CompressFuncS(const unsigned char* in, unsigned char* out) {
    for (std::size_t box = 0; box < 8; ++box) {
        const unsigned char* six = in + box * 6;
        // The outer two bits choose the row and the inner four the column. In the first box,
        // 101101 gives row 3 and column 6, whose value 1 is written as 0001. Input elements must
        // be 0 or 1, or the indexes leave the table.
        const unsigned row = (six[0] << 1) | six[5];
        const unsigned column = (six[1] << 3) | (six[2] << 2) | (six[3] << 1) | six[4];
        Int2Bits(kS[box][row][column], out + box * 4);
    }
}

void zvkDES2::PermutationP(const unsigned char* in, unsigned char* out) { permute(in, out, kP, 32); }

// One Feistel round, done in place: the old right half becomes the left, and the new right is the
// old left XORed with the keyed mix of the old right. The mix itself never has to be reversed,
// which is why deciphering can use the same function.
void zvkDES2::FunctionF(unsigned char* left, unsigned char* right, unsigned round, unsigned slot) {
    unsigned char expanded[48];
    unsigned char mixed[48];
    unsigned char substituted[32];
    unsigned char permuted[32];
    ExpansionR(right, expanded);
    // The masks keep the indexes in range, so slot 2 means slot 0 here.
    XOR(expanded, m_subKeys[slot & 1][round & 15], 48, mixed);
    CompressFuncS(mixed, substituted);
    PermutationP(substituted, permuted);
    unsigned char newRight[32];
    XOR(left, permuted, 32, newRight);
    // Must come before right is overwritten, as left takes its old value.
    std::memcpy(left, right, 32);
    std::memcpy(right, newRight, 32);
}

// Reads exactly 8 bytes and replaces the sub-keys the slot held before; the key itself is not
// kept.
void zvkDES2::InitializeKey(const unsigned char* key, unsigned slot) {
    unsigned char keyBits[64];
    unsigned char permuted[56];
    Bytes2Bits(key, keyBits, 64);
    permute(keyBits, permuted, kPC1, 56);
    CreateSubKey(permuted, slot);
}

void zvkDES2::CreateSubKey(const unsigned char* keyBits56, unsigned slot) {
    unsigned char halves[56];
    std::memcpy(halves, keyBits56, 56);
    // Rotations accumulate: each round goes on from the halves the previous one left, so the
    // sub-keys can only be made in this order.
    for (unsigned round = 0; round < 16; ++round) {
        for (unsigned turn = 0; turn < kRotations[round]; ++turn) {
            // Turns each 28-bit half left by one place on its own; the saved first bits come back
            // in at places 27 and 55.
            const unsigned char c0 = halves[0];
            const unsigned char d0 = halves[28];
            std::memmove(halves, halves + 1, 27);
            halves[27] = c0;
            std::memmove(halves + 28, halves + 29, 27);
            halves[55] = d0;
        }
        // Picks 48 of the 56 bits for this round without changing the halves.
        permute(halves, m_subKeys[slot & 1][round], kPC2, 48);
    }
}

// Reads 8 bytes and leaves the result in m_cipherBits and m_cipherBytes, where the next call
// replaces it.
void zvkDES2::EncryptData(const unsigned char* block, unsigned slot) {
    unsigned char bits[64];
    unsigned char state[64];
    Bytes2Bits(block, bits, 64);
    InitialPermuteData(bits, state);
    for (unsigned round = 0; round < 16; ++round) FunctionF(state, state + 32, round, slot);
    unsigned char swapped[64];
    // The halves are exchanged once more after the last round. Thanks to this, DecryptData can run
    // the same steps and differ only in the order of the sub-keys.
    std::memcpy(swapped, state + 32, 32);
    std::memcpy(swapped + 32, state, 32);
    permute(swapped, m_cipherBits, kIPInverse, 64);
    Bits2Bytes(m_cipherBytes, m_cipherBits, 64);
}

void zvkDES2::DecryptData(const unsigned char* block, unsigned slot) {
    unsigned char bits[64];
    unsigned char state[64];
    Bytes2Bits(block, bits, 64);
    InitialPermuteData(bits, state);
    // Counts from 15 down to 0; the test comes before the decrement, so the body never sees a
    // wrapped value.
    for (unsigned round = 16; round-- > 0;) FunctionF(state, state + 32, round, slot);
    unsigned char swapped[64];
    std::memcpy(swapped, state + 32, 32);
    std::memcpy(swapped + 32, state, 32);
    permute(swapped, m_plainBits, kIPInverse, 64);
    Bits2Bytes(m_plainBytes, m_plainBits, 64);
}

// The pointer refers to a member buffer and stays valid as long as the object, but its text
// changes with the next call after another block. The same goes for the two getters below.
const char* zvkDES2::GetCiphertextInBinary() {
    for (unsigned i = 0; i < 64; ++i) m_cipherBinary[i] = static_cast<char>('0' + m_cipherBits[i]);
    m_cipherBinary[64] = '\0';
    return m_cipherBinary;
}

const char* zvkDES2::GetCiphertextInHex() {
    Bits2Hex(m_cipherHex, m_cipherBits, 64);
    m_cipherHex[16] = '\0';
    return m_cipherHex;
}

const char* zvkDES2::GetPlaintext() {
    std::memcpy(m_plaintext, m_plainBytes, 8);
    // Ends the text after 8 bytes; a zero byte in the block, such as padding, ends it sooner for
    // readers of C strings.
    m_plaintext[8] = '\0';
    return m_plaintext;
}

bool zvkDES2::EncryptAnyLength(const unsigned char* data, unsigned length, unsigned slot) {
    // Unlike the single-block calls, which mask the slot, this refuses one above 1. Null data is
    // accepted only with length 0.
    if (slot > 1 || length > kMaxPlaintextAnyLength || (length > 0 && !data)) return false;
    unsigned written = 0;
    auto encipherPadded = [&](const unsigned char* bytes, unsigned count) {
        // Starts out as zeros, so a short piece is padded with them. The original length is not
        // recorded, and the caller has to keep it if the padding matters.
        unsigned char block[8] = {};
        if (count > 0) std::memcpy(block, bytes, count);
        EncryptData(block, slot);
        std::memcpy(m_cipherAnyLength + written, m_cipherBytes, 8);
        written += 8;
    };
    // Up to 8 bytes, none included, make exactly one block. Anything longer gets a closing block
    // after the whole ones, even when nothing is left over: 20 bytes give 24, and 16 bytes also
    // give 24, the last 8 being enciphered zeros.
    if (length <= 8) {
        encipherPadded(data, length);
    } else {
        const std::size_t whole = length / 8;
        for (std::size_t i = 0; i < whole; ++i) encipherPadded(data + i * 8, 8);
        encipherPadded(data + whole * 8, length % 8);
    }
    // Ciphertext can contain zero bytes itself, so its length must be worked out from the input
    // length and not by searching for this one.
    m_cipherAnyLength[written] = 0;
    return true;
}

bool zvkDES2::DecryptAnyLength(const unsigned char* data, unsigned length, unsigned slot) {
    // Only whole blocks can be deciphered. A length strictly below the buffer size leaves room for
    // the closing zero.
    if (slot > 1 || length % 8 != 0 || length >= kAnyLengthBuffer || (length > 0 && !data)) return false;
    for (unsigned offset = 0; offset < length; offset += 8) {
        DecryptData(data + offset, slot);
        std::memcpy(m_plainAnyLength + offset, m_plainBytes, 8);
    }
    // Padding zeros from enciphering stay in the result, in front of this one.
    m_plainAnyLength[length] = 0;
    return true;
}
