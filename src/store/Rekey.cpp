#include "store/Rekey.h"

#include "store/Sqlite.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace karolix {

namespace {

const QString kNewSuffix = QStringLiteral(".rekey-new");
const QString kOldSuffix = QStringLiteral(".rekey-old");

qint64 countRows(Database& db, const QString& schema, const QString& table)
{
    Statement count(db, QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, table));
    count.step();
    return count.int64(0);
}

// The write lock on one original, held from before its copy is made until the swap is over, so no other program
// changes the table in between. Never committed: letting go rolls back an empty transaction.
struct LockedOriginal
{
    explicit LockedOriginal(Database database) : db(std::move(database)), lock(db) {}
    Database db;
    WriteTransaction lock;
};

void removeQuietly(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

} // namespace

void Rekey::run(const QString& dir, const std::optional<QString>& oldPassword,
                const std::optional<QString>& newPassword)
{
    const QString newKey = newPassword.value_or(QString());
    const QStringList names = TableFiles::fileNames();

    // Every original stays open, with its write lock held, until all copies are made, so no other program can
    // change a table between its copy and the swap.
    std::vector<std::unique_ptr<LockedOriginal>> originals;
    auto cleanNew = [&] {
        for (const QString& name : names)
            removeQuietly(QDir(dir).filePath(name + kNewSuffix));
    };
    try {
        for (int number = 1; number <= TableSchema::TableCount; ++number) {
            const TableDef& table = TableSchema::table(number);
            const QString path = TableFiles::filePath(dir, number);
            const QString copy = path + kNewSuffix;
            removeQuietly(copy);
            // Table connections never create files, nor do their ATTACHes: an empty file is an empty database.
            QFile empty(copy);
            if (!empty.open(QIODevice::WriteOnly))
                throw StoreError(StoreError::Kind::Io,
                                 QStringLiteral("cannot write beside %1 (%2); nothing was changed")
                                     .arg(table.fileName, empty.errorString()),
                                 copy);
            empty.close();

            // One connection holds the write lock; a second one, a reader, copies the file under the new key.
            auto locked = std::make_unique<LockedOriginal>(TableFiles::openTable(dir, number, oldPassword));
            Database db = TableFiles::openTable(dir, number, oldPassword);
            Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"));
            attach.bind(1, copy).bind(2, newKey).run();
            Statement exportAll(db, QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            while (exportAll.step()) {
            }
            if (countRows(db, QStringLiteral("main"), table.sqlTable)
                != countRows(db, QStringLiteral("rekeyed"), table.sqlTable))
                throw StoreError(StoreError::Kind::Io,
                                 QStringLiteral(
                                     "the re-keyed copy of %1 does not hold every record; nothing was changed")
                                     .arg(table.fileName),
                                 table.fileName);
            db.exec(QStringLiteral("DETACH DATABASE rekeyed"));
            originals.push_back(std::move(locked));
        }
        // Each copy must open under the new key before any original is touched.
        for (int number = 1; number <= TableSchema::TableCount; ++number) {
            const QString path = TableFiles::filePath(dir, number);
            Database check = Database::open(path + kNewSuffix, false, TableSchema::table(number).fileName);
            if (!newKey.isEmpty())
                check.key(newKey);
            Statement probe(check, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            probe.step();
        }
    } catch (...) {
        originals.clear();
        cleanNew();
        throw;
    }

    // Swap: originals aside, copies in. A failed rename puts back what was moved.
    std::vector<int> swapped;
    auto restore = [&] {
        for (int number : swapped) {
            const QString path = TableFiles::filePath(dir, number);
            removeQuietly(path);
            QFile::rename(path + kOldSuffix, path);
        }
    };
    for (int number = 1; number <= TableSchema::TableCount; ++number) {
        const QString path = TableFiles::filePath(dir, number);
        removeQuietly(path + kOldSuffix);
        const bool asideOk = QFile::rename(path, path + kOldSuffix);
        if (!asideOk || !QFile::rename(path + kNewSuffix, path)) {
            if (asideOk)
                QFile::rename(path + kOldSuffix, path);
            restore();
            originals.clear();
            cleanNew();
            throw StoreError(StoreError::Kind::Io,
                             QStringLiteral("cannot replace %1; every table file keeps its old password")
                                 .arg(TableSchema::table(number).fileName),
                             path);
        }
        swapped.push_back(number);
    }
    originals.clear();
    for (int number = 1; number <= TableSchema::TableCount; ++number)
        removeQuietly(TableFiles::filePath(dir, number) + kOldSuffix);
}

} // namespace karolix
