#include "store/KeyDerivation.h"

// SHA1_Transform is deprecated as an interface for hashing; here it is the block function, which the library
// offers no other way.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "store/HmacSha1.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

namespace karolix {

namespace {

constexpr int Block = int(HmacSha1::BlockBytes);
constexpr int Digest = SHA_DIGEST_LENGTH;

// One block through the library's block function (its fastest code for the machine) from the hashing state `from`,
// written out as a digest: the block holds the end of the message and its padding already.
void lastBlock(const SHA_CTX& from, const unsigned char* block, unsigned char* digest)
{
    SHA_CTX context;
    context.h0 = from.h0;
    context.h1 = from.h1;
    context.h2 = from.h2;
    context.h3 = from.h3;
    context.h4 = from.h4;
    SHA1_Transform(&context, block);
    const unsigned int h[5] = {context.h0, context.h1, context.h2, context.h3, context.h4};
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<unsigned char>(h[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(h[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(h[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(h[i]);
    }
}

// Block `block` (from 1) of the derived key: the iterations of one block depend on each other, but not on those of
// another block.
void deriveBlock(const HmacSha1& hmac, const QByteArray& salt, int iterations, int block, unsigned char* t)
{
    const unsigned char count[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    unsigned char u[Digest];
    hmac.mac(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), count, sizeof count, u);
    std::memcpy(t, u, Digest);
    // Every later iteration hashes a digest behind a pad, inner and outer alike: one block of the same layout,
    // the digest, its end mark and the bit length of pad and digest. Only the digest is written again each time
    // (an eighth fewer instructions for a key than hashing each message whole).
    unsigned char padded[Block] = {};
    padded[Digest] = 0x80;
    constexpr unsigned bits = (Block + Digest) * 8;
    padded[Block - 2] = static_cast<unsigned char>(bits >> 8);
    padded[Block - 1] = static_cast<unsigned char>(bits);
    for (int n = 1; n < iterations; ++n) {
        std::memcpy(padded, u, Digest);
        lastBlock(hmac.inner(), padded, padded);
        lastBlock(hmac.outer(), padded, u);
        for (int i = 0; i < Digest; ++i)
            t[i] ^= u[i];
    }
    std::memset(u, 0, sizeof u);
    std::memset(padded, 0, sizeof padded);
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    const HmacSha1 hmac(reinterpret_cast<const unsigned char*>(password.constData()), size_t(password.size()));
    const int blocks = (keyLength + Digest - 1) / Digest;
    std::vector<unsigned char> t(size_t(blocks) * Digest);
    // The blocks side by side: a key of the table files' length is two blocks, and a start waits for it.
    std::vector<std::future<void>> others;
    for (int block = 2; block <= blocks; ++block)
        others.push_back(std::async(std::launch::async, deriveBlock, std::cref(hmac), std::cref(salt), iterations,
                                    block, t.data() + size_t(block - 1) * Digest));
    if (blocks > 0)
        deriveBlock(hmac, salt, iterations, 1, t.data());
    for (std::future<void>& other : others)
        other.get();
    QByteArray key(reinterpret_cast<const char*>(t.data()), keyLength);
    std::fill(t.begin(), t.end(), 0);
    return key;
}

} // namespace karolix
