#pragma once

#include <string>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
class Base64 {
public:
    // The empty text for length 0.
    static std::string encode(const unsigned char* bytes, int length);
    // 1 when decoded, 0 (logged) when the text's length is not a multiple of 4. Every group of four
    // gives three bytes and counts 3 minus its "=" signs; out holds the first decodedLength bytes.
    // Characters outside the alphabet count as 0 and are not reported.
    static int decode(const std::string& text, std::string* out, int* decodedLength);
};
