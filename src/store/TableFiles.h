#pragma once

#include "store/ReferenceConnection.h"
#include "store/Sqlite.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace karolix {

// The seventeen table files of a database directory: creating an empty set, and opening connections to them.
// Opening never creates or changes a file; every failure is a StoreError that names the file and the cause:
// Missing, WrongPassword (wrong key or not a database), Invalid (a database that is not this table), Locked
// (another program keeps it locked beyond the busy timeout), Damaged.
class TableFiles
{
public:
    // "kar_firm.db", "kar_clas.db", ... in Table1 .. Table17 order.
    static QStringList fileNames();
    static QString filePath(const QString& dir, int number);

    // Creates all seventeen empty files under password (empty or nullopt: plain files). Refuses (Usage), before
    // writing anything, when dir already holds any of them; dir itself is created when missing. A failure half-way
    // removes the files this call created.
    static void create(const QString& dir, const std::optional<QString>& password);

    // Table `number` (1..17) on a connection of its own. The three reference tables are normally opened together
    // through openReference(); opening one alone is for tools that need only that file.
    static Database openTable(const QString& dir, int number, const std::optional<QString>& password,
                              int busyTimeoutMs = Database::DefaultBusyTimeoutMs);

    // The manufacturers, classes and codes tables on one connection (kar_firm.db as main, the two others
    // attached), so a change across them commits as one.
    static ReferenceConnection openReference(const QString& dir, const std::optional<QString>& password,
                                             int busyTimeoutMs = Database::DefaultBusyTimeoutMs);
};

} // namespace karolix
