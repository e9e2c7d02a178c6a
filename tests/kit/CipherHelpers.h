#pragma once

#include "kit/FileKey.h"

#include <openssl/evp.h>

#include <string>

// Plain AES-128-CBC with IV = key and no padding, straight from OpenSSL, to check the kit's bytes
// against and to craft files the kit's writer would never make.
inline std::string rawAes(const std::string& in, const std::string& key, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, k, k, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string out(in.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

inline const std::string kTestKey(kit::fileKey());
