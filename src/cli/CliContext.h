#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace karolix {

// What every command gets: the database directory, the table password, and the two output streams.
struct CliContext
{
    QString dataDir;
    std::optional<QString> password;
    FILE* out = stdout;
    FILE* err = stderr;

    void print(const QString& text) const { std::fputs(text.toUtf8().constData(), out); }
    void println(const QString& text) const { print(text + QLatin1Char('\n')); }
    // "karolix-cli: <message>" on the error stream.
    void error(const QString& message) const;
};

// Exit statuses of karolix-cli.
namespace CliExit {
constexpr int Ok = 0;
constexpr int NotIdentified = 1;
constexpr int Usage = 2;
} // namespace CliExit

} // namespace karolix
