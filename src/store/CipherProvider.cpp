#include "store/CipherProvider.h"

#include "store/Sqlite.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <optional>

#include <dlfcn.h>

namespace karolix {

namespace {

// Looked up rather than linked: a library built with another crypto provider, or without these exports, is still
// one the program runs on, with the library's own provider.
template <typename Function> Function exported(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

} // namespace

const CipherProvider* CipherProviders::stock()
{
    static const std::optional<CipherProvider> provider = []() -> std::optional<CipherProvider> {
        if (!libraryPragma("PRAGMA cipher_version").startsWith("3.4."))
            return std::nullopt;
        const auto setup = exported<int (*)(CipherProvider*)>("sqlcipher_openssl_setup");
        if (!setup)
            return std::nullopt;
        CipherProvider filled{};
        if (setup(&filled) != SQLITE_OK || !filled.get_provider_name
            || std::strcmp(filled.get_provider_name(nullptr), "openssl") != 0)
            return std::nullopt;
        return filled;
    }();
    return provider ? &*provider : nullptr;
}

const CipherProvider* CipherProviders::current()
{
    const auto get = exported<CipherProvider* (*)()>("sqlcipher_get_provider");
    return get ? get() : nullptr;
}

bool CipherProviders::install(const CipherProvider& provider)
{
    const auto activate = exported<void (*)()>("sqlcipher_activate");
    const auto allocate = exported<void* (*)(int)>("sqlcipher_malloc");
    const auto registerProvider = exported<int (*)(CipherProvider*)>("sqlcipher_register_provider");
    if (!activate || !allocate || !registerProvider || sqlite3_initialize() != SQLITE_OK)
        return false;
    // The library forgets the provider registered, and goes back to its own, whenever the last keyed file is
    // closed: one activation kept for the whole process keeps this one. The library frees the provider it
    // replaces, so the copy registered is allocated by it.
    activate();
    auto* registered = static_cast<CipherProvider*>(allocate(int(sizeof(CipherProvider))));
    if (!registered)
        return false;
    *registered = provider;
    return registerProvider(registered) == SQLITE_OK;
}

} // namespace karolix
