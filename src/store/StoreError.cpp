#include "store/StoreError.h"

namespace karolix {

StoreError::StoreError(Kind kind, QString message, QString file)
    : m_kind(kind), m_message(std::move(message)), m_file(std::move(file)), m_what(m_message.toStdString())
{
}

QString StoreError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::WrongPassword:
        return QStringLiteral("wrong password");
    case Kind::Missing:
        return QStringLiteral("missing");
    case Kind::Locked:
        return QStringLiteral("locked");
    case Kind::Damaged:
        return QStringLiteral("damaged");
    case Kind::Io:
        return QStringLiteral("i/o");
    case Kind::Invalid:
        return QStringLiteral("invalid");
    case Kind::Usage:
        return QStringLiteral("usage");
    }
    return {};
}

} // namespace karolix
