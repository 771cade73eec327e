#include "store/ReferenceConnection.h"

namespace karolix {

ReferenceConnection::ReferenceConnection(std::shared_ptr<Database> db) : m_db(std::move(db))
{
    m_dataVersions = readDataVersions();
}

QString ReferenceConnection::qualifiedTable(int number)
{
    switch (number) {
    case 1:
        return manufacturersTable();
    case 2:
        return classesTable();
    case 3:
        return codesTable();
    default:
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("table %1 is not a reference table").arg(number));
    }
}

QString ReferenceConnection::schemaName(int number)
{
    switch (number) {
    case 1:
        return QStringLiteral("main");
    case 2:
        return QStringLiteral("clas");
    case 3:
        return QStringLiteral("codes");
    default:
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("table %1 is not a reference table").arg(number));
    }
}

std::array<qint64, 3> ReferenceConnection::readDataVersions()
{
    std::array<qint64, 3> versions{};
    for (int i = 0; i < 3; ++i) {
        Statement st(*m_db, QStringLiteral("PRAGMA %1.data_version").arg(schemaName(i + 1)));
        if (st.step())
            versions[static_cast<size_t>(i)] = st.int64(0);
    }
    return versions;
}

bool ReferenceConnection::changedElsewhere()
{
    const std::array<qint64, 3> now = readDataVersions();
    const bool changed = now != m_dataVersions;
    m_dataVersions = now;
    return changed;
}

} // namespace karolix
