#pragma once

#include <cstdint>
#include <istream>
#include <string>

// MD5 as RFC 1321 defines it; the device id is its digest, so it must match the RFC's test values.
class MD5 {
public:
    MD5();
    MD5(const void* input, std::size_t length);
    explicit MD5(const std::string& text);
    explicit MD5(std::istream& in);

    void update(const void* input, std::size_t length);
    void update(const std::string& text);
    void update(std::istream& in);
    void reset();

    // The 16 digest bytes; the first call finishes the hash, later updates are ignored until reset.
    const std::uint8_t* digest();
    std::string toString();

    static std::string bytesToHexString(const void* bytes, std::size_t length);

private:
    void transform(const std::uint8_t block[64]);
    void finish();

    std::uint32_t _state[4];
    std::uint64_t _bitCount;
    std::uint8_t _buffer[64];
    std::uint8_t _digest[16];
    bool _finished;
};
