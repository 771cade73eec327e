#pragma once

// The crypto provider of SQLCipher 3.4: the table of functions its codec calls for every page, and the calls that
// register one. The library exports them but installs no header for them, so they are declared here as its 3.4 source
// declares them (src/sqlcipher.h); they are looked up at run time, and used only when the library says it is 3.4
// with its OpenSSL provider.

namespace karolix {

struct CipherProvider
{
    int (*activate)(void* ctx);
    int (*deactivate)(void* ctx);
    const char* (*get_provider_name)(void* ctx);
    int (*add_random)(void* ctx, void* buffer, int length);
    int (*random)(void* ctx, void* buffer, int length);
    int (*hmac)(void* ctx, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz, unsigned char* in2,
                int in2_sz, unsigned char* out);
    int (*kdf)(void* ctx, const unsigned char* pass, int pass_sz, unsigned char* salt, int salt_sz, int workfactor,
               int key_sz, unsigned char* key);
    int (*cipher)(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv, unsigned char* in, int in_sz,
                  unsigned char* out);
    int (*set_cipher)(void* ctx, const char* cipher_name);
    const char* (*get_cipher)(void* ctx);
    int (*get_key_sz)(void* ctx);
    int (*get_iv_sz)(void* ctx);
    int (*get_block_sz)(void* ctx);
    int (*get_hmac_sz)(void* ctx);
    int (*ctx_copy)(void* target_ctx, void* source_ctx);
    int (*ctx_cmp)(void* c1, void* c2);
    int (*ctx_init)(void** ctx);
    int (*ctx_free)(void** ctx);
    int (*fips_status)(void* ctx);
    const char* (*get_provider_version)(void* ctx);
};

// The `mode` of CipherProvider::cipher.
constexpr int CipherDecrypt = 0;
constexpr int CipherEncrypt = 1;

namespace CipherProviders {

// The library's own OpenSSL provider, as it would register it itself; nullptr when it has none (or is no 3.4).
const CipherProvider* stock();
// The provider files keyed now get; nullptr before the library has one.
const CipherProvider* current();
// Makes `provider` the one every file keyed from now on gets, for the rest of the process; false when the library
// offers no way.
bool install(const CipherProvider& provider);

} // namespace CipherProviders

} // namespace karolix
