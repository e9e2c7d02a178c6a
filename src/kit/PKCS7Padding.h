#pragma once

// PKCS#7 padding shared by the AES and DES ciphers of the kit.
class PKCS7Padding {
public:
    // A new array of (n / block + 1) * block bytes, released by the caller with delete[].
    static unsigned char* enc(const unsigned char* in, int length, int blockBits, int* paddedLength);
    // The length without the padding: length minus the last byte; 0 for an empty input.
    static int dec(const unsigned char* data, int length);
};
