#pragma once

#include <QString>

#include <optional>

namespace karolix {

// The table password: the key of every table file. Read from the environment variable KAROLIX_TABLE_PASSWORD,
// else from the key `table-password` of $XDG_CONFIG_HOME/karolix/karolix.conf (~/.config when unset). The value
// is never logged and never shown; an empty value means plain, unencrypted files.
class TablePassword
{
public:
    static constexpr const char* EnvironmentVariable = "KAROLIX_TABLE_PASSWORD";
    static constexpr const char* ConfigKey = "table-password";

    // The password in force, or nullopt when neither setting is made. Throws StoreError (Invalid) when the
    // settings file can be read or written by group or others, naming the file and the chmod that fixes it,
    // and (Io) when it exists but cannot be read.
    static std::optional<QString> load();

    // $XDG_CONFIG_HOME/karolix/karolix.conf, or ~/.config/karolix/karolix.conf.
    static QString configFilePath();
};

} // namespace karolix
