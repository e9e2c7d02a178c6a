#pragma once

#include <memory>
#include <string>

// Blocks of zvkDES2 enciphered one by one with no chaining (ECB), the key being the first 8
// bytes of the key text. Kept to read data already stored this way; not for secrets.
class DESFileCrypto {
public:
    DESFileCrypto() = delete;

    // The whole file in binary; null and size 0 when it cannot be read.
    static std::unique_ptr<unsigned char[]> getFileData(const std::string& path, long& size);
    // n + 8 bytes, of which outLength (n rounded up to whole blocks, the last one filled with
    // zero bytes) hold the ciphertext. Null for a key shorter than 8 bytes.
    static std::unique_ptr<unsigned char[]> encryptData(const unsigned char* data, long length, const std::string& key,
                                                        long& outLength);
    // Each block's plaintext up to its first zero byte, joined and zero-terminated. Null for a
    // length that is not a multiple of 8 or a key shorter than 8 bytes.
    static std::unique_ptr<unsigned char[]> decryptData(const unsigned char* data, long length, const std::string& key,
                                                        long& outLength);
    static std::string getOOXXDataWithSrcData(const unsigned char* data, long length, const std::string& key);
    static std::string getOOXXDataWithFileName(const std::string& path, const std::string& key);
};
