#pragma once

namespace karolix {

// The table files' cipher works page by page: every page read is checked (HMAC-SHA1) and decrypted (AES-256-CBC),
// every page written encrypted and signed. The library does each with a hashing and a cipher context made, keyed and
// freed for that one page, which costs several times the work itself (a kilobyte page: 12 µs against 3). These
// functions keep the keyed contexts of each file's key and only set a page's IV, with the very same results, so that
// the files stay what the library writes and reads.
namespace PageCipher {

// Puts these functions in place of the library's own for every file keyed from now on; once per process, before
// the first file is keyed. Nothing changes when the library is not the one they were made for (another version or
// crypto library): it then goes on with its own. Returns whether they are in place.
bool install();

} // namespace PageCipher

} // namespace karolix
