#include "kit/AESCrypto.h"

#include "kit/PKCS7Padding.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = 16;

const EVP_CIPHER* cipherFor(int keyBits) {
    switch (keyBits) {
    case 128: return EVP_aes_128_cbc();
    case 192: return EVP_aes_192_cbc();
    case 256: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One context per thread, key size and direction, set up for its cipher once: making one and
// fetching the cipher for it allocates every time, giving it the next key and IV does not. A call
// with the key the context holds gives it the IV alone: the key's schedule is made again only for
// another key (the files use one).
EVP_CIPHER_CTX* contextFor(const EVP_CIPHER* cipher, int keyBits, bool encrypt, const unsigned char* key) {
    struct Slot {
        const EVP_CIPHER* cipher = nullptr;
        bool encrypt = false;
        std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx;
        unsigned char key[32] = {};
    };
    thread_local Slot slots[6];
    Slot* slot = nullptr;
    for (Slot& s : slots) {
        if ((s.cipher == cipher && s.encrypt == encrypt) || !s.cipher) {
            slot = &s;
            break;
        }
    }
    if (!slot) return nullptr;
    const auto keyBytes = static_cast<std::size_t>(keyBits / 8);
    if (slot->cipher == cipher) {
        // An IV of its own: the chain of the last call does not go on into this one.
        const bool sameKey = std::memcmp(slot->key, key, keyBytes) == 0;
        if (EVP_CipherInit_ex(slot->ctx.get(), nullptr, nullptr, sameKey ? nullptr : key, key, encrypt ? 1 : 0) != 1) {
            slot->cipher = nullptr;
            slot->ctx.reset();
            return nullptr;
        }
    } else {
        std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
        if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, key, encrypt ? 1 : 0) != 1) return nullptr;
        // The kit pads itself; a context set up again for its own cipher keeps this.
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        slot->ctx = std::move(ctx);
        slot->cipher = cipher;
        slot->encrypt = encrypt;
    }
    std::memcpy(slot->key, key, keyBytes);
    return slot->ctx.get();
}

// Runs whole blocks through the cipher; the tail (fewer than a block of the input, when given) is
// padded here and enciphered as the last block, so the input is never copied to be padded.
bool crypt(bool encrypt, const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
           bool pad = false) {
    const EVP_CIPHER* cipher = cipherFor(keyBits);
    if (!cipher || !key) return false;
    EVP_CIPHER_CTX* ctx = contextFor(cipher, keyBits, encrypt, key);
    if (!ctx) return false;
    const int whole = pad ? length / kBlock * kBlock : length;
    int written = 0;
    if (whole > 0 && EVP_CipherUpdate(ctx, out, &written, in, whole) != 1) return false;
    if (pad) {
        unsigned char last[kBlock];
        const int rest = length - whole;
        if (rest > 0) std::memcpy(last, in + whole, static_cast<std::size_t>(rest));
        std::memset(last + rest, kBlock - rest, static_cast<std::size_t>(kBlock - rest));
        int n = 0;
        if (EVP_CipherUpdate(ctx, out + written, &n, last, kBlock) != 1) return false;
        written += n;
    }
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx, out + written, &tail) != 1) return false;
    return written + tail == whole + (pad ? kBlock : 0);
}

}  // namespace

int AESCrypto::encode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength) {
    if (!cipherFor(keyBits) || !key || length < 0) return 0;
    if (!crypt(true, key, keyBits, in, length, out, true)) return 0;
    if (outLength) *outLength = (length / kBlock + 1) * kBlock;
    return 1;
}

int AESCrypto::decode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength) {
    if (!cipherFor(keyBits) || !key || length <= 0 || length % kBlock != 0) return 0;
    if (!crypt(false, key, keyBits, in, length, out)) return 0;
    if (outLength) *outLength = PKCS7Padding::dec(out, length);
    return 1;
}
