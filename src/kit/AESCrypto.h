#pragma once

// AES in CBC mode with the IV taken from the key's first 16 bytes, PKCS#7 padded.
// The key doubling as IV is part of the stored file format and cannot change.
class AESCrypto {
public:
    // Enciphers n bytes; out must hold (n / 16 + 1) * 16 bytes. 1 done, 0 when the key is unusable.
    static int encode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength);
    // Deciphers n bytes (a positive multiple of 16) into out, which must hold n bytes; outLength is
    // n minus the last deciphered byte, the padding staying behind it. 0 when the key is unusable
    // or n is not a positive multiple of 16.
    static int decode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength);
};
