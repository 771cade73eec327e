// SHA1_Init and its kin are deprecated as an interface for hashing; here a hashing state is copied as a plain value
// (the key's pads, hashed once), which the library's newer interface does only through allocations. Defined before
// the header, which includes the library's.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "store/HmacSha1.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace karolix {

HmacSha1::~HmacSha1()
{
    OPENSSL_cleanse(&m_inner, sizeof m_inner);
    OPENSSL_cleanse(&m_outer, sizeof m_outer);
}

void HmacSha1::setKey(const unsigned char* key, size_t size)
{
    std::array<unsigned char, BlockBytes> padded{};
    if (size > BlockBytes)
        SHA1(key, size, padded.data());
    else if (size > 0)
        std::memcpy(padded.data(), key, size);
    std::array<unsigned char, BlockBytes> pad;
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = padded[i] ^ 0x36;
    SHA1_Init(&m_inner);
    SHA1_Update(&m_inner, pad.data(), pad.size());
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = padded[i] ^ 0x5C;
    SHA1_Init(&m_outer);
    SHA1_Update(&m_outer, pad.data(), pad.size());
    OPENSSL_cleanse(padded.data(), padded.size());
    OPENSSL_cleanse(pad.data(), pad.size());
}

void HmacSha1::mac(const unsigned char* first, size_t firstSize, const unsigned char* second, size_t secondSize,
                   unsigned char* out) const
{
    std::array<unsigned char, SHA_DIGEST_LENGTH> innerDigest;
    SHA_CTX sha = m_inner;
    SHA1_Update(&sha, first, firstSize);
    if (secondSize > 0)
        SHA1_Update(&sha, second, secondSize);
    SHA1_Final(innerDigest.data(), &sha);
    sha = m_outer;
    SHA1_Update(&sha, innerDigest.data(), innerDigest.size());
    SHA1_Final(out, &sha);
    OPENSSL_cleanse(&sha, sizeof sha);
    OPENSSL_cleanse(innerDigest.data(), innerDigest.size());
}

} // namespace karolix
