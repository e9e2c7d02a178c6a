#pragma once

#include <string>

// DES-CBC through OpenSSL with an IV of eight zero bytes and PKCS#7 padding. The key is the first
// 8 bytes of the key text, its parity bits unchecked. Kept for the format; not for secrets.
class DESCrypto {
public:
    DESCrypto() = delete;

    // The output holds (n / 8 + 1) * 8 bytes. False for a key shorter than 8 bytes or n < 0.
    static bool encode(const std::string& key, const unsigned char* input, int inputLength, unsigned char* output,
                       int& outputLength);
    // The output holds n bytes. False, with a log line, when n is not a multiple of 8; with
    // removePadding also for an empty input or a last byte outside 1 to 8.
    static bool decode(const std::string& key, const unsigned char* input, int inputLength, unsigned char* output,
                       int& outputLength, bool removePadding);
};
