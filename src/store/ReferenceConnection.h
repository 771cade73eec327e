#pragma once

#include "store/Sqlite.h"

#include <QString>

#include <array>
#include <memory>

namespace karolix {

// One connection holding the three reference tables: kar_firm.db as schema `main`, kar_clas.db as `clas` and
// kar_main.db as `codes`. The files keep the rollback journal, so a transaction over the three of them commits
// atomically: a cascade delete or an import killed half-way leaves the files as they were before it.
class ReferenceConnection
{
public:
    ReferenceConnection() = default;
    explicit ReferenceConnection(std::shared_ptr<Database> db);
    ReferenceConnection(ReferenceConnection&&) noexcept = default;
    ReferenceConnection& operator=(ReferenceConnection&&) noexcept = default;
    ReferenceConnection(const ReferenceConnection&) = delete;
    ReferenceConnection& operator=(const ReferenceConnection&) = delete;

    // Qualified data-table names for SQL on this connection.
    static QString manufacturersTable() { return QStringLiteral("main.manufacturers"); }
    static QString classesTable() { return QStringLiteral("clas.classes"); }
    static QString codesTable() { return QStringLiteral("codes.codes"); }
    // number 1..3 -> the qualified name of Table1..Table3; schema 1..3 -> "main", "clas", "codes".
    static QString qualifiedTable(int number);
    static QString schemaName(int number);

    bool isOpen() const { return m_db && m_db->isOpen(); }
    Database& database() { return *m_db; }
    const std::shared_ptr<Database>& shared() const { return m_db; }

    // True when another connection committed to any of the three files since the previous call (or since the
    // connection was opened). Our own commits do not count.
    bool changedElsewhere();

private:
    std::array<qint64, 3> readDataVersions();

    std::shared_ptr<Database> m_db;
    std::array<qint64, 3> m_dataVersions{};
};

} // namespace karolix
