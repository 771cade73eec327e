// The page functions put in place of the cipher library's own must give its very bytes: a page one writes is a
// page the other reads, whichever of them a program runs with.

#include "store/PageCipher.h"
#include "store/CipherProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <vector>

namespace {

using karolix::CipherDecrypt;
using karolix::CipherEncrypt;
using karolix::CipherProvider;
namespace CipherProviders = karolix::CipherProviders;

// A provider's context as the codec makes one: initialised, then its cipher chosen; or copied from another, as the
// context writing a file is copied from the one reading it.
class ProviderContext
{
public:
    ProviderContext(const CipherProvider& provider, const char* cipher) : m_provider(provider)
    {
        EXPECT_EQ(m_provider.ctx_init(&m_ctx), 0);
        EXPECT_EQ(m_provider.set_cipher(m_ctx, cipher), 0);
    }
    ProviderContext(const CipherProvider& provider, const ProviderContext& copied) : m_provider(provider)
    {
        EXPECT_EQ(m_provider.ctx_init(&m_ctx), 0);
        EXPECT_EQ(m_provider.ctx_copy(m_ctx, copied.m_ctx), 0);
    }
    ~ProviderContext() { m_provider.ctx_free(&m_ctx); }
    ProviderContext(const ProviderContext&) = delete;
    ProviderContext& operator=(const ProviderContext&) = delete;

    int keySize() const { return m_provider.get_key_sz(m_ctx); }

    std::vector<unsigned char> cipher(int mode, std::vector<unsigned char> key, std::vector<unsigned char> iv,
                                      std::vector<unsigned char> in) const
    {
        std::vector<unsigned char> out(in.size());
        m_provider.cipher(m_ctx, mode, key.data(), int(key.size()), iv.data(), in.data(), int(in.size()), out.data());
        return out;
    }
    std::vector<unsigned char> hmac(std::vector<unsigned char> key, std::vector<unsigned char> in,
                                    std::array<unsigned char, 4> pageNumber) const
    {
        std::vector<unsigned char> out(size_t(m_provider.get_hmac_sz(m_ctx)));
        m_provider.hmac(m_ctx, key.data(), int(key.size()), in.data(), int(in.size()), pageNumber.data(),
                        int(pageNumber.size()), out.data());
        return out;
    }

private:
    const CipherProvider& m_provider;
    void* m_ctx = nullptr;
};

struct CipherCase
{
    const char* cipher;
    int keyBytes;
};

void PrintTo(const CipherCase& c, std::ostream* os)
{
    *os << c.cipher;
}

class PageCipherTest : public testing::TestWithParam<CipherCase>
{
};

// Keys change from page to page, as when a rekey reads with one and writes with another: a key kept from the page
// before must not serve the next.
TEST_P(PageCipherTest, PagesAndTheirMacsAreTheLibrarysOwn)
{
    ASSERT_TRUE(karolix::PageCipher::install());
    const CipherProvider* stock = CipherProviders::stock();
    const CipherProvider* installed = CipherProviders::current();
    ASSERT_TRUE(stock && installed);
    ASSERT_NE(installed->cipher, stock->cipher);

    const ProviderContext theirs(*stock, GetParam().cipher);
    const ProviderContext reading(*installed, GetParam().cipher);
    const ProviderContext writing(*installed, reading);
    ASSERT_EQ(reading.keySize(), GetParam().keyBytes);
    ASSERT_EQ(writing.keySize(), GetParam().keyBytes);

    std::mt19937 random(17);
    auto bytes = [&](size_t n) {
        std::vector<unsigned char> made(n);
        for (unsigned char& b : made)
            b = static_cast<unsigned char>(random());
        return made;
    };
    const std::array<std::vector<unsigned char>, 3> keys = {bytes(size_t(GetParam().keyBytes)),
                                                            bytes(size_t(GetParam().keyBytes)),
                                                            bytes(size_t(GetParam().keyBytes))};
    for (int page = 1; page <= 60; ++page) {
        SCOPED_TRACE(page);
        const std::vector<unsigned char>& key = keys[size_t(page % 3 == 0 ? 0 : page % 2 + 1)];
        const std::vector<unsigned char>& macKey = keys[size_t(page % 3)];
        const std::vector<unsigned char> iv = bytes(16);
        // A page of 1,024 bytes less its reserve, or of 4,096.
        const std::vector<unsigned char> plain = bytes(page % 4 == 0 ? 4048 : 976);

        const std::vector<unsigned char> encrypted = theirs.cipher(CipherEncrypt, key, iv, plain);
        EXPECT_EQ(writing.cipher(CipherEncrypt, key, iv, plain), encrypted);
        EXPECT_NE(encrypted, plain);
        EXPECT_EQ(reading.cipher(CipherDecrypt, key, iv, encrypted), plain);
        EXPECT_EQ(theirs.cipher(CipherDecrypt, key, iv, encrypted), plain);

        const std::array<unsigned char, 4> pageNumber = {static_cast<unsigned char>(page), 0, 0, 0};
        const std::vector<unsigned char> mac = theirs.hmac(macKey, encrypted, pageNumber);
        EXPECT_EQ(reading.hmac(macKey, encrypted, pageNumber), mac);
        EXPECT_EQ(writing.hmac(macKey, encrypted, pageNumber), mac);
    }
}

// The files' own cipher is done here; any other a file may be set to is handed back to the library.
INSTANTIATE_TEST_SUITE_P(Ciphers, PageCipherTest,
                         testing::Values(CipherCase{"aes-256-cbc", 32}, CipherCase{"aes-128-cbc", 16}));

} // namespace
