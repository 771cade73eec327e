#include "store/PageCipher.h"

#include "store/CipherProvider.h"
#include "store/HmacSha1.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include <array>
#include <cstring>
#include <new>

#include <strings.h>

namespace karolix {

namespace {

constexpr int AesKeyBytes = 32;
constexpr int AesBlockBytes = 16;

const CipherProvider& stock()
{
    return *CipherProviders::stock();
}

// One direction of the cipher, keyed: a page with the same key only sets its IV.
struct KeyedCipher
{
    EVP_CIPHER_CTX* evp = nullptr;
    std::array<unsigned char, AesKeyBytes> key{};
    bool keyed = false;
};

// HMAC-SHA1 keyed with the last key it was given.
struct KeyedMac
{
    std::array<unsigned char, HmacSha1::BlockBytes> key{};
    int keySize = -1;
    HmacSha1 hmac;
};

// What the codec holds as a provider's context, one for reading a file and one for writing it: the library's own
// context (the cipher chosen) and the keyed state kept here. A context is used by one connection, so by one thread
// at a time.
struct Context
{
    void* stock = nullptr;
    bool aes256Cbc = false;                // the cipher chosen is the one done here
    std::array<KeyedCipher, 2> directions; // by mode: CipherDecrypt, CipherEncrypt
    KeyedMac mac;

    void forgetKeys()
    {
        for (KeyedCipher& direction : directions) {
            OPENSSL_cleanse(direction.key.data(), direction.key.size());
            direction.keyed = false;
        }
        OPENSSL_cleanse(mac.key.data(), mac.key.size());
        mac.hmac.setKey(nullptr, 0);
        mac.keySize = -1;
    }
    ~Context()
    {
        forgetKeys();
        for (KeyedCipher& direction : directions)
            EVP_CIPHER_CTX_free(direction.evp); // wipes the key schedule
    }
};

Context& context(void* ctx)
{
    return *static_cast<Context*>(ctx);
}

void* inner(void* ctx)
{
    return context(ctx).stock;
}

bool isAes256Cbc(void* stockCtx)
{
    const char* name = stock().get_cipher(stockCtx);
    return name && ::strcasecmp(name, "aes-256-cbc") == 0;
}

int ctxInit(void** ctx)
{
    auto* made = new (std::nothrow) Context;
    if (!made)
        return SQLITE_NOMEM;
    const int rc = stock().ctx_init(&made->stock);
    if (rc != SQLITE_OK) {
        delete made;
        return rc;
    }
    *ctx = made;
    return SQLITE_OK;
}

int ctxFree(void** ctx)
{
    Context* held = static_cast<Context*>(*ctx);
    int rc = SQLITE_OK;
    if (held) {
        rc = stock().ctx_free(&held->stock);
        delete held;
    }
    *ctx = nullptr;
    return rc;
}

int ctxCopy(void* target, void* source)
{
    Context& to = context(target);
    to.forgetKeys();
    const int rc = stock().ctx_copy(to.stock, context(source).stock);
    to.aes256Cbc = rc == SQLITE_OK && context(source).aes256Cbc;
    return rc;
}

int ctxCmp(void* c1, void* c2)
{
    return stock().ctx_cmp(inner(c1), inner(c2));
}

int setCipher(void* ctx, const char* name)
{
    Context& c = context(ctx);
    c.forgetKeys();
    const int rc = stock().set_cipher(c.stock, name);
    c.aes256Cbc = isAes256Cbc(c.stock);
    return rc;
}

const char* getCipher(void* ctx)
{
    return stock().get_cipher(inner(ctx));
}

int getKeySize(void* ctx)
{
    return stock().get_key_sz(inner(ctx));
}

int getIvSize(void* ctx)
{
    return stock().get_iv_sz(inner(ctx));
}

int getBlockSize(void* ctx)
{
    return stock().get_block_sz(inner(ctx));
}

int hmac(void* ctx, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2, int in2Size,
         unsigned char* out)
{
    KeyedMac& mac = context(ctx).mac;
    // A key longer than the one kept is not remembered, and goes to the library.
    if (keySize < 0 || keySize > int(mac.key.size()) || inSize < 0 || in2Size < 0)
        return stock().hmac(inner(ctx), key, keySize, in, inSize, in2, in2Size, out);
    if (keySize != mac.keySize || std::memcmp(mac.key.data(), key, size_t(keySize)) != 0) {
        mac.key.fill(0);
        std::memcpy(mac.key.data(), key, size_t(keySize));
        mac.keySize = keySize;
        mac.hmac.setKey(key, size_t(keySize));
    }
    mac.hmac.mac(in, size_t(inSize), in2, size_t(in2Size), out);
    return SQLITE_OK;
}

// The page through a keyed context: false when the library refused anything, and the page is then done again the
// library's own way.
bool keyedCipher(KeyedCipher& direction, int mode, const unsigned char* key, const unsigned char* iv,
                 const unsigned char* in, int inSize, unsigned char* out)
{
    if (!direction.evp && !(direction.evp = EVP_CIPHER_CTX_new()))
        return false;
    if (!direction.keyed || std::memcmp(direction.key.data(), key, direction.key.size()) != 0) {
        direction.keyed = false;
        if (EVP_CipherInit_ex(direction.evp, EVP_aes_256_cbc(), nullptr, key, iv, mode) != 1
            || EVP_CIPHER_CTX_set_padding(direction.evp, 0) != 1)
            return false;
        std::memcpy(direction.key.data(), key, direction.key.size());
        direction.keyed = true;
    } else if (EVP_CipherInit_ex(direction.evp, nullptr, nullptr, nullptr, iv, mode) != 1) {
        return false;
    }
    int done = 0;
    int last = 0;
    return EVP_CipherUpdate(direction.evp, out, &done, in, inSize) == 1
           && EVP_CipherFinal_ex(direction.evp, out + done, &last) == 1 && done + last == inSize;
}

int cipher(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in, int inSize,
           unsigned char* out)
{
    Context& c = context(ctx);
    const bool ours = c.aes256Cbc && keySize == AesKeyBytes && inSize > 0 && inSize % AesBlockBytes == 0
                      && (mode == CipherDecrypt || mode == CipherEncrypt);
    if (ours && keyedCipher(c.directions[size_t(mode)], mode, key, iv, in, inSize, out))
        return SQLITE_OK;
    return stock().cipher(c.stock, mode, key, keySize, iv, in, inSize, out);
}

} // namespace

bool PageCipher::install()
{
    static const bool installed = [] {
        if (!CipherProviders::stock())
            return false;
        CipherProvider ours = stock();
        ours.ctx_init = ctxInit;
        ours.ctx_free = ctxFree;
        ours.ctx_copy = ctxCopy;
        ours.ctx_cmp = ctxCmp;
        ours.set_cipher = setCipher;
        ours.get_cipher = getCipher;
        ours.get_key_sz = getKeySize;
        ours.get_iv_sz = getIvSize;
        ours.get_block_sz = getBlockSize;
        ours.hmac = hmac;
        ours.cipher = cipher;
        return CipherProviders::install(ours);
    }();
    return installed;
}

} // namespace karolix
