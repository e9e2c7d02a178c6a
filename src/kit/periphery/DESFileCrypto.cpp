/*
 * Loads files into memory and enciphers or deciphers buffers with zvkDES2, eight bytes at a time.
 * For a stored file the path runs from getFileData through decryptData to a string, and a step
 * that fails ends it with an empty one. Buffers belong to the unique_ptr handed back, and their
 * lengths come out through a reference that is zeroed first, so a failure leaves 0.
 */
#include "kit/periphery/DESFileCrypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/periphery/zvkDES2.h"

std::unique_ptr<unsigned char[]> DESFileCrypto::getFileData(const std::string& path, long& size) {
    size = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    std::unique_ptr<unsigned char[]> data;
    // Stays -1 when seeking to the end fails, which skips the read but still reaches fclose.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        // The extra byte holds a closing zero. It also gives an empty file a non-null buffer with
        // size 0, distinct from an unreadable one.
        data.reset(new unsigned char[static_cast<size_t>(length) + 1]);
        if (std::fread(data.get(), 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
            data[static_cast<size_t>(length)] = 0;
            size = length;
        } else {
            data.reset();
        }
    }
    std::fclose(file);
    return data;
}

std::unique_ptr<unsigned char[]> DESFileCrypto::encryptData(const unsigned char* data, long length,
                                                            const std::string& key, long& outLength) {
    outLength = 0;
    if (length < 0 || key.size() < 8 || (length > 0 && !data)) return nullptr;
    zvkDES2 des;
    des.InitializeKey(reinterpret_cast<const unsigned char*>(key.data()), 0);
    // Rounding up adds at most 7 bytes, so 8 spare ones are enough: 13 bytes of input give 16 of
    // ciphertext in a 21-byte buffer.
    std::unique_ptr<unsigned char[]> out(new unsigned char[static_cast<size_t>(length) + 8]());
    long written = 0;
    for (long offset = 0; offset < length; offset += 8) {
        // Starts as zeros because the last copy may be short: with 13 bytes the second block takes
        // 5 and keeps 3 zeros. A length that is a multiple of 8 gets no extra block.
        unsigned char block[8] = {};
        std::memcpy(block, data + offset, static_cast<size_t>(std::min<long>(8, length - offset)));
        des.EncryptData(block, 0);
        std::memcpy(out.get() + written, des.GetCiphertextInBytes(), 8);
        written += 8;
    }
    outLength = written;
    return out;
}

std::unique_ptr<unsigned char[]> DESFileCrypto::decryptData(const unsigned char* data, long length,
                                                            const std::string& key, long& outLength) {
    outLength = 0;
    if (length < 0 || length % 8 != 0 || key.size() < 8 || (length > 0 && !data)) return nullptr;
    zvkDES2 des;
    des.InitializeKey(reinterpret_cast<const unsigned char*>(key.data()), 0);
    std::unique_ptr<unsigned char[]> out(new unsigned char[static_cast<size_t>(length) + 1]());
    long written = 0;
    for (long offset = 0; offset < length; offset += 8) {
        des.DecryptData(data + offset, 0);
        const std::string plain = des.GetPlaintext();  // up to the block's first zero byte
        std::memcpy(out.get() + written, plain.data(), plain.size());
        // Moves on by the text kept, not by 8, so the next block's text follows directly. Blocks
        // giving 8 and 5 characters make an outLength of 13 from 16 bytes.
        written += static_cast<long>(plain.size());
    }
    out[static_cast<size_t>(written)] = 0;
    outLength = written;
    return out;
}

std::string DESFileCrypto::getOOXXDataWithSrcData(const unsigned char* data, long length, const std::string& key) {
    long plainLength = 0;
    const std::unique_ptr<unsigned char[]> plain = decryptData(data, length, key, plainLength);
    if (!plain) return "";
    // The string ends at the zero byte that decryptData puts after the joined text, so no length
    // is needed.
    return std::string(reinterpret_cast<const char*>(plain.get()));
}

std::string DESFileCrypto::getOOXXDataWithFileName(const std::string& path, const std::string& key) {
    long size = 0;
    const std::unique_ptr<unsigned char[]> data = getFileData(path, size);
    if (!data) return "";
    return getOOXXDataWithSrcData(data.get(), size, key);
}
