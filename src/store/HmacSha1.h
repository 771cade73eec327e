#pragma once

#include <openssl/sha.h>

#include <cstddef>

namespace karolix {

// HMAC-SHA1 with the key's inner and outer pads hashed once, when the key is set: every message after costs only
// its own blocks. The table files' cipher signs every page with one key, and their key derivation hashes tens of
// thousands of messages with one.
class HmacSha1
{
public:
    HmacSha1() = default;
    HmacSha1(const unsigned char* key, size_t size) { setKey(key, size); }
    ~HmacSha1();
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    // A key longer than a block is hashed first, as HMAC has it.
    void setKey(const unsigned char* key, size_t size);
    // The MAC of `first` followed by `second` (which may be empty).
    void mac(const unsigned char* first, size_t firstSize, const unsigned char* second, size_t secondSize,
             unsigned char* out) const;
    // The hashing states after the inner and the outer pad: a caller that lays out its own blocks starts there.
    const SHA_CTX& inner() const { return m_inner; }
    const SHA_CTX& outer() const { return m_outer; }

    static constexpr size_t BlockBytes = 64;

private:
    SHA_CTX m_inner{};
    SHA_CTX m_outer{};
};

} // namespace karolix
