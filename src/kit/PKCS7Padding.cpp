/*
 * Fills a buffer up to a whole number of cipher blocks, and finds the unpadded length again from
 * the final byte.
 */
#include "kit/PKCS7Padding.h"

#include <cstring>

unsigned char* PKCS7Padding::enc(const unsigned char* in, int length, int blockBits, int* paddedLength) {
    const int block = blockBits / 8;
    if (length < 0 || block <= 0 || block > 255) {
        if (paddedLength) *paddedLength = 0;
        return nullptr;
    }
    // Even a full input grows: with 16-byte blocks, 16 bytes become 32, while 5 become 16.
    const int padded = (length / block + 1) * block;
    auto* out = new unsigned char[padded];
    if (length > 0) std::memcpy(out, in, length);
    std::memset(out + length, padded - length, padded - length);
    if (paddedLength) *paddedLength = padded;
    return out;
}

int PKCS7Padding::dec(const unsigned char* data, int length) {
    if (length <= 0) return 0;
    return length - data[length - 1];
}
