#pragma once

#include <QString>

#include <optional>

namespace karolix {

// Changes the table password of all seventeen files of a directory, all or nothing: every file is first copied
// under the new key beside itself and checked; only when all seventeen copies are good do they replace the
// originals. A failure before that point leaves every file as it was, readable under the old password.
class Rekey
{
public:
    // nullopt or empty: plain, unencrypted files. Throws StoreError.
    static void run(const QString& dir, const std::optional<QString>& oldPassword,
                    const std::optional<QString>& newPassword);
};

} // namespace karolix
