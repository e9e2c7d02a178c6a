/*
 * Enciphers and deciphers byte buffers with OpenSSL's AES-CBC for 128, 192 and 256-bit keys.
 * encode pads into a temporary buffer and runs that through crypt; decode runs crypt straight into
 * the caller's buffer, then derives the plain length from the padding. Both return 0 for another
 * key size.
 */
#include "kit/AESCrypto.h"

#include "kit/PKCS7Padding.h"

#include <openssl/evp.h>

#include <memory>

namespace {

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

// Runs whole blocks through the cipher without OpenSSL's own padding, which the kit does itself.
bool crypt(bool encrypt, const unsigned char* key, int keyBits, const unsigned char* in, int length,
           unsigned char* out) {
    const EVP_CIPHER* cipher = cipherFor(keyBits);
    if (!cipher || !key) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    // The second key argument is the IV; CBC reads 16 bytes of it, which even the shortest key
    // has.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, key, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, in, length) != 1) return false;
    int tail = 0;
    // With padding off, this fails if a partial block is left over.
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) return false;
    return written + tail == length;
}

}  // namespace

int AESCrypto::encode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength) {
    if (!cipherFor(keyBits) || !key || length < 0) return 0;
    int padded = 0;
    // Padding is always added: 20 bytes grow to 32, and so do 16.
    std::unique_ptr<unsigned char[]> plain(PKCS7Padding::enc(in, length, 128, &padded));
    if (!plain || !crypt(true, key, keyBits, plain.get(), padded, out)) return 0;
    if (outLength) *outLength = padded;
    return 1;
}

int AESCrypto::decode(const unsigned char* key, int keyBits, const unsigned char* in, int length, unsigned char* out,
                      int* outLength) {
    if (!cipherFor(keyBits) || !key || length <= 0 || length % 16 != 0) return 0;
    if (!crypt(false, key, keyBits, in, length, out)) return 0;
    // If 32 bytes end in the value 12, the plain length is 20.
    if (outLength) *outLength = PKCS7Padding::dec(out, length);
    return 1;
}
