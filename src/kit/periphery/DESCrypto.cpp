/*
 * Enciphers or deciphers one byte buffer per call with DES in CBC mode. Both directions check
 * their arguments first and then share one helper that builds the key schedule anew, so nothing
 * carries over between calls. Padding is added before enciphering and checked and removed after
 * deciphering.
 */
#include "kit/periphery/DESCrypto.h"

// The low-level DES calls are the ones that set a key without checking it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>
#include <memory>

#include "engine/Log.h"
#include "kit/PKCS7Padding.h"

namespace {

void cbc(const std::string& key, const unsigned char* input, int length, unsigned char* output, int direction) {
    DES_cblock keyBlock;
    // Reads exactly 8 bytes, so callers must have refused shorter keys.
    std::memcpy(keyBlock, key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    // Must be a fresh local for each call, because DES_ncbc_encrypt writes the last cipher block
    // back into it.
    DES_cblock iv = {};
    DES_ncbc_encrypt(input, output, length, &schedule, &iv, direction);
}

}  // namespace

bool DESCrypto::encode(const std::string& key, const unsigned char* input, int inputLength, unsigned char* output,
                       int& outputLength) {
    if (key.size() < 8 || inputLength < 0 || (inputLength > 0 && !input) || !output) return false;
    int paddedLength = 0;
    const std::unique_ptr<unsigned char[]> padded(PKCS7Padding::enc(input, inputLength, 64, &paddedLength));
    if (!padded) return false;
    cbc(key, padded.get(), paddedLength, output, DES_ENCRYPT);
    outputLength = paddedLength;
    return true;
}

bool DESCrypto::decode(const std::string& key, const unsigned char* input, int inputLength, unsigned char* output,
                       int& outputLength, bool removePadding) {
    if (inputLength < 0 || inputLength % 8 != 0) {
        engine::log("%s", "inputSize must be a multiple of 8, decode fail.");
        return false;
    }
    if (key.size() < 8 || (inputLength > 0 && (!input || !output))) return false;
    if (removePadding && inputLength == 0) return false;
    if (inputLength > 0) cbc(key, input, inputLength, output, DES_DECRYPT);
    if (!removePadding) {
        outputLength = inputLength;
        return true;
    }
    // The last plaintext byte gives the padding length. Empty input was refused above, so the
    // index is valid. On false the output buffer has already been overwritten, but outputLength is
    // untouched.
    const unsigned char pad = output[inputLength - 1];
    if (pad == 0 || pad > 8) return false;
    outputLength = PKCS7Padding::dec(output, inputLength);
    return true;
}
