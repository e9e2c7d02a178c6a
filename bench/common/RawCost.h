#pragma once

// The work a figure is compared with, done directly: AES-128-CBC with the file key through EVP,
// one synced write, and a scratch writable folder for the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Files.h"
#include "kit/FileKey.h"

namespace rawcost {

inline std::string crypt(const std::string& in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto* k = reinterpret_cast<const unsigned char*>(kit::kFileKey);
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, k, k, encrypt ? 1 : 0);
    std::string out(in.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

inline void writeSynced(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

// A folder of the run's own, made the engine's writable folder, removed at the end.
struct Scratch {
    std::filesystem::path dir;
    explicit Scratch(const std::string& prefix) {
        dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::Files::instance().setWritablePath(dir.string());
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

}  // namespace rawcost
