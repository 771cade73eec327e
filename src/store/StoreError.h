#pragma once

#include <QString>

#include <exception>
#include <string>

namespace karolix {

// The one exception type that leaves the storage layer. The message is complete as it stands (it names the file
// and the cause), so a window or the command-line tool can show it without adding anything.
class StoreError : public std::exception
{
public:
    enum class Kind
    {
        WrongPassword, // the key does not open the file, or it is no database at all
        Missing,       // a table file is not there
        Locked,        // another program holds a lock longer than we wait
        Damaged,       // the file is a database but its contents are broken
        Io,            // the operating system refused a read or write
        Invalid,       // a value or a file does not fit the table it is meant for
        Usage          // the caller asked for something that cannot be done in this state
    };

    StoreError(Kind kind, QString message, QString file = {});

    Kind kind() const noexcept { return m_kind; }
    const QString& message() const noexcept { return m_message; }
    const QString& file() const noexcept { return m_file; }
    const char* what() const noexcept override { return m_what.c_str(); }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    QString m_file;
    std::string m_what;
};

} // namespace karolix
