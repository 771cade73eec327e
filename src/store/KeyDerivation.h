#pragma once

#include <QByteArray>

namespace karolix {

// PBKDF2-HMAC-SHA1, as the table files' cipher derives a file's key from the table password and the file's salt.
// The same function and the same count of iterations, the same key: only faster than the library's own, which
// copies and wipes a hashing context at every one of the iterations. A start on an encrypted set waits for it.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

} // namespace karolix
