#pragma once

#include <cstdint>
#include <string>

// XXTEA over 64-bit words with a fixed key, and a text form that enciphers only the first 16
// bytes of the text. Kept for the format; not for secrets.
class XXXX {
public:
    XXXX() = delete;

    // The fixed key: four 64-bit words, from the build setting WARELOFT_XXTEA_KEY.
    static const uint64_t kk[4];

    // n >= 2 enciphers n words, n <= -2 deciphers -n words (result 0); otherwise nothing
    // changes and the result is 1.
    static long OOOO(uint64_t* v, long n, const uint64_t* k);

    // 512 upper-case hexadecimal digits of the text's first 256 bytes, the first 16 of them
    // enciphered with kk. Only those 256 bytes survive. "" for a text of 1024 bytes or more.
    static std::string XXOO(const std::string& text);
    // The inverse, up to the first zero byte. "" for a text of 1024 characters or more or one
    // that is not hexadecimal.
    static std::string OOXX(const std::string& hex);
};
