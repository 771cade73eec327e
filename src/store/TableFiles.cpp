#include "store/TableFiles.h"

#include "store/TablePassword.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace karolix {

namespace {

[[noreturn]] void missing(const QString& dir, const QString& fileName)
{
    throw StoreError(StoreError::Kind::Missing,
                     QStringLiteral("table file %1 is missing from %2; run the program in the directory of the "
                                    "tables, or create them with: karolix-cli init")
                         .arg(fileName, QDir::toNativeSeparators(dir)),
                     fileName);
}

// Reads the metadata of the table in `schema`, which fails with the key or lock error when the file cannot be
// read, and makes sure the file is the table it is opened as.
void verify(Database& db, const TableDef& table, const QString& schema)
{
    std::optional<Statement> st;
    try {
        st.emplace(db,
                   QStringLiteral("SELECT key, value FROM %1.%2").arg(schema, QLatin1String(TableSchema::MetaTable)));
    } catch (const StoreError& e) {
        if (e.kind() != StoreError::Kind::Usage)
            throw;
        // The file opened but has no metadata: some other SQLite database.
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("not a table file of this program: %1").arg(table.fileName), table.fileName);
    }
    QString component;
    int format = 0;
    while (st->step()) {
        if (st->text(0) == QLatin1String("table"))
            component = st->text(1);
        else if (st->text(0) == QLatin1String("format"))
            format = st->text(1).toInt();
    }
    if (format > TableSchema::FormatVersion)
        throw StoreError(StoreError::Kind::Invalid,
                         QStringLiteral("table file %1 was written by a newer version of the program (format %2)")
                             .arg(table.fileName)
                             .arg(format),
                         table.fileName);
    if (component != table.component || format < 1) {
        const TableDef* other = TableSchema::find(component);
        throw StoreError(StoreError::Kind::Invalid,
                         other
                             ? QStringLiteral("table file %1 holds the %2 table (%3), not the %4 table; put the right "
                                              "file in its place")
                                   .arg(table.fileName, other->role, other->fileName, table.role)
                             : QStringLiteral("not a table file of this program: %1").arg(table.fileName),
                         table.fileName);
    }
}

// With no password set at all, a key error means the setting is missing: the message says where to make it. (A
// password that is set but wrong is the caller's to explain, who knows where it came from.)
StoreError withPasswordHint(const StoreError& e, const std::optional<QString>& password)
{
    if (e.kind() != StoreError::Kind::WrongPassword || !password.value_or(QString()).isEmpty())
        return e;
    return StoreError(StoreError::Kind::WrongPassword,
                      QStringLiteral("table file %1 is encrypted (or is no table file) and no table password is set; "
                                     "set %2, or table-password in %3, to the password of the tables")
                          .arg(e.file(), QLatin1String(TablePassword::EnvironmentVariable),
                               QDir::toNativeSeparators(TablePassword::configFilePath())),
                      e.file());
}

} // namespace

QStringList TableFiles::fileNames()
{
    QStringList names;
    for (const TableDef& t : TableSchema::tables())
        names << t.fileName;
    return names;
}

QString TableFiles::filePath(const QString& dir, int number)
{
    return QDir(dir).filePath(TableSchema::table(number).fileName);
}

void TableFiles::create(const QString& dir, const std::optional<QString>& password)
{
    for (const TableDef& t : TableSchema::tables()) {
        if (QFileInfo::exists(QDir(dir).filePath(t.fileName)))
            throw StoreError(StoreError::Kind::Usage,
                             QStringLiteral("%1 already holds table file %2; nothing was created. Choose a directory "
                                            "without table files")
                                 .arg(QDir::toNativeSeparators(dir), t.fileName),
                             t.fileName);
    }
    if (!QDir().mkpath(dir))
        throw StoreError(StoreError::Kind::Io,
                         QStringLiteral("cannot create the directory %1").arg(QDir::toNativeSeparators(dir)));

    QStringList created;
    const QByteArray cipherKey = newSetCipherKey(password.value_or(QString()));
    try {
        for (const TableDef& t : TableSchema::tables()) {
            const QString path = QDir(dir).filePath(t.fileName);
            created << path;
            Database db = Database::open(path, true, t.fileName);
            db.keyWith(cipherKey);
            WriteTransaction write(db);
            for (const QString& sql : TableSchema::createStatements(t))
                db.exec(sql);
            write.commit();
        }
    } catch (...) {
        for (const QString& path : created) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
        throw;
    }
}

Database TableFiles::openTable(const QString& dir, int number, const std::optional<QString>& password,
                               int busyTimeoutMs)
{
    const TableDef& t = TableSchema::table(number);
    const QString path = QDir(dir).filePath(t.fileName);
    if (!QFileInfo::exists(path))
        missing(dir, t.fileName);
    Database db = Database::open(path, false, t.fileName);
    db.setBusyTimeout(busyTimeoutMs);
    try {
        db.key(password.value_or(QString()));
        verify(db, t, QStringLiteral("main"));
    } catch (const StoreError& e) {
        throw withPasswordHint(e, password);
    }
    return db;
}

ReferenceConnection TableFiles::openReference(const QString& dir, const std::optional<QString>& password,
                                              int busyTimeoutMs)
{
    for (int n = 1; n <= 3; ++n)
        if (!QFileInfo::exists(filePath(dir, n)))
            missing(dir, TableSchema::table(n).fileName);

    auto db = std::make_shared<Database>(openTable(dir, 1, password, busyTimeoutMs));
    for (int n = 2; n <= 3; ++n) {
        const TableDef& t = TableSchema::table(n);
        // Errors while attaching and checking a file must name that file, not the main one.
        db->setDisplayName(t.fileName);
        Statement attach(*db, QStringLiteral("ATTACH DATABASE ? AS %1 KEY ?").arg(ReferenceConnection::schemaName(n)));
        attach.bind(1, filePath(dir, n));
        // Keyed as the main file is, with the key derived here: an attached file's password is otherwise derived
        // by the library, several times slower.
        const QByteArray cipherKey = cipherKeyFor(filePath(dir, n), password.value_or(QString()));
        attach.bindStaticText(2, cipherKey);
        try {
            attach.run();
            verify(*db, t, ReferenceConnection::schemaName(n));
        } catch (const StoreError& e) {
            throw withPasswordHint(e, password);
        }
    }
    db->setDisplayName(fileNames().mid(0, 3).join(QStringLiteral(", ")));
    return ReferenceConnection(std::move(db));
}

} // namespace karolix
