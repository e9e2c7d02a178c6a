#pragma once

// The kit's own DES (FIPS 46-3) on arrays of one byte per bit, bit 0 being the top bit of the
// first byte. Kept for data already stored with it; not for secrets. One object keeps the
// results of its last operation, so it serves one thread at a time.
class zvkDES2 {
public:
    static constexpr unsigned kAnyLengthBuffer = 8192;
    // The most EncryptAnyLength takes, so that its blocks and a zero byte fit the buffer.
    static constexpr unsigned kMaxPlaintextAnyLength = 8183;

    zvkDES2();

    void InitializeKey(const unsigned char* key, unsigned slot);
    void CreateSubKey(const unsigned char* keyBits56, unsigned slot);
    void EncryptData(const unsigned char* block, unsigned slot);
    void DecryptData(const unsigned char* block, unsigned slot);

    const char* GetCiphertextInBinary();
    const char* GetCiphertextInHex();
    const unsigned char* GetCiphertextInBytes() const { return m_cipherBytes; }
    const char* GetPlaintext();

    // Each 8-byte block on its own; a short last block is filled with zero bytes, and above 8
    // bytes a further block follows (all zeros when the length is a multiple of 8). False,
    // touching nothing, for more than kMaxPlaintextAnyLength bytes or a bad slot.
    bool EncryptAnyLength(const unsigned char* data, unsigned length, unsigned slot);
    // Whole blocks only; false for a length that is not a multiple of 8 or too long for the
    // buffer with its zero byte.
    bool DecryptAnyLength(const unsigned char* data, unsigned length, unsigned slot);
    const unsigned char* GetCiphertextAnyLength() const { return m_cipherAnyLength; }
    const unsigned char* GetPlaintextAnyLength() const { return m_plainAnyLength; }

    static void Bytes2Bits(const unsigned char* bytes, unsigned char* bits, unsigned count);
    static void Bits2Bytes(unsigned char* bytes, const unsigned char* bits, unsigned count);
    static void Bits2Hex(char* hex, const unsigned char* bits, unsigned count);
    // Upper-case digits only; the text is turned into the digits' values in place.
    static void Hex2Bits(char* hex, unsigned char* bits, unsigned count);
    static void Int2Bits(unsigned value, unsigned char* bits);
    static void XOR(const unsigned char* a, const unsigned char* b, unsigned count, unsigned char* out);
    static void InitialPermuteData(const unsigned char* in, unsigned char* out);
    static void ExpansionR(const unsigned char* in, unsigned char* out);
    static void CompressFuncS(const unsigned char* in, unsigned char* out);
    static void PermutationP(const unsigned char* in, unsigned char* out);
    void FunctionF(unsigned char* left, unsigned char* right, unsigned round, unsigned slot);

private:
    unsigned char m_subKeys[2][16][48] = {};
    unsigned char m_cipherBits[64];
    unsigned char m_plainBits[64];
    unsigned char m_cipherBytes[8];
    unsigned char m_plainBytes[8];
    char m_cipherBinary[65];
    char m_cipherHex[17];
    char m_plaintext[9];
    unsigned char m_cipherAnyLength[kAnyLengthBuffer];
    unsigned char m_plainAnyLength[kAnyLengthBuffer];
};
