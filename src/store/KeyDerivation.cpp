#include "store/KeyDerivation.h"

// SHA1_Transform is deprecated as an interface for hashing; here it is the block function, which the library
// offers no other way.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

namespace karolix {

namespace {

using State = std::array<uint32_t, 5>;
constexpr State Initial = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr int Block = 64;
constexpr int Digest = 20;

// The block function of the crypto library (its fastest code for the machine), on a state held here.
void compress(State& h, const unsigned char* block)
{
    SHA_CTX context;
    context.h0 = h[0];
    context.h1 = h[1];
    context.h2 = h[2];
    context.h3 = h[3];
    context.h4 = h[4];
    SHA1_Transform(&context, block);
    h = {context.h0, context.h1, context.h2, context.h3, context.h4};
}

void putDigest(const State& h, unsigned char* out)
{
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(h[size_t(i)] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(h[size_t(i)] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(h[size_t(i)] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(h[size_t(i)]);
    }
}

// SHA-1 of `prefixBlocks` whole blocks already compressed into `h`, followed by `data`.
void finish(State h, uint64_t prefixBlocks, const unsigned char* data, size_t size, unsigned char* out)
{
    const uint64_t bits = (prefixBlocks * Block + size) * 8;
    while (size >= Block) {
        compress(h, data);
        data += Block;
        size -= Block;
    }
    unsigned char tail[2 * Block] = {};
    std::memcpy(tail, data, size);
    tail[size] = 0x80;
    const size_t length = size + 9 <= Block ? Block : 2 * Block;
    for (int i = 0; i < 8; ++i)
        tail[length - 1 - size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
    compress(h, tail);
    if (length == 2 * Block)
        compress(h, tail + Block);
    putDigest(h, out);
    std::memset(tail, 0, sizeof tail);
}

// HMAC with the key's inner and outer pads compressed once, as every iteration hashes behind the same two.
struct Hmac
{
    State inner;
    State outer;

    explicit Hmac(const QByteArray& key)
    {
        unsigned char k[Block] = {};
        if (key.size() > Block)
            finish(Initial, 0, reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), k);
        else
            std::memcpy(k, key.constData(), size_t(key.size()));
        unsigned char pad[Block];
        inner = Initial;
        outer = Initial;
        for (int i = 0; i < Block; ++i)
            pad[i] = k[i] ^ 0x36;
        compress(inner, pad);
        for (int i = 0; i < Block; ++i)
            pad[i] = k[i] ^ 0x5C;
        compress(outer, pad);
        std::memset(k, 0, sizeof k);
        std::memset(pad, 0, sizeof pad);
    }

    void mac(const unsigned char* data, size_t size, unsigned char* out) const
    {
        unsigned char innerDigest[Digest];
        finish(inner, 1, data, size, innerDigest);
        finish(outer, 1, innerDigest, Digest, out);
    }
};

} // namespace

namespace {

// Block `block` (from 1) of the derived key: the iterations of one block depend on each other, but not on those of
// another block.
void deriveBlock(const Hmac& hmac, const QByteArray& salt, int iterations, int block, unsigned char* t)
{
    QByteArray first = salt + QByteArray(4, '\0');
    for (int i = 0; i < 4; ++i)
        first[salt.size() + i] = char(block >> (24 - 8 * i));
    unsigned char u[Digest];
    hmac.mac(reinterpret_cast<const unsigned char*>(first.constData()), size_t(first.size()), u);
    std::memcpy(t, u, Digest);
    // Every later iteration hashes a digest behind a pad, inner and outer alike: one block of the same layout,
    // the digest, its end mark and the bit length of pad and digest. Only the digest is written again each time,
    // which halves what an iteration costs beside its two block functions.
    unsigned char padded[Block] = {};
    padded[Digest] = 0x80;
    constexpr unsigned bits = (Block + Digest) * 8;
    padded[Block - 2] = static_cast<unsigned char>(bits >> 8);
    padded[Block - 1] = static_cast<unsigned char>(bits);
    for (int n = 1; n < iterations; ++n) {
        std::memcpy(padded, u, Digest);
        State h = hmac.inner;
        compress(h, padded);
        putDigest(h, padded);
        h = hmac.outer;
        compress(h, padded);
        putDigest(h, u);
        for (int i = 0; i < Digest; ++i)
            t[i] ^= u[i];
    }
    std::memset(u, 0, sizeof u);
    std::memset(padded, 0, sizeof padded);
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    const Hmac hmac(password);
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
