#include "store/Rekey.h"

#include "store/DirectoryLock.h"
#include "store/Sqlite.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace karolix {

namespace {

const QString kManifestTemporary = QStringLiteral(".tmp");
const QByteArray kManifestText = "karolix-rekey 1\n";

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

qint64 countRows(Database& db, const QString& schema, const QString& table)
{
    Statement count(db, QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, table));
    count.step();
    return count.int64(0);
}

// The write lock on one original, held from before its copy is made until the swap is over, so that a program
// that does not know the directory lock cannot change the table in between either. Never committed: letting go
// rolls back an empty transaction.
struct LockedOriginal
{
    explicit LockedOriginal(Database database) : db(std::move(database)), lock(db) {}
    Database db;
    WriteTransaction lock;
};

QString manifestPath(const QString& dir)
{
    return QDir(dir).filePath(QLatin1String(Rekey::ManifestName));
}

QString newCopy(const QString& dir, int number)
{
    return TableFiles::filePath(dir, number) + QLatin1String(Rekey::NewSuffix);
}

QString oldCopy(const QString& dir, int number)
{
    return TableFiles::filePath(dir, number) + QLatin1String(Rekey::OldSuffix);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

[[noreturn]] void ioFailure(const QString& doing, const QString& path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw StoreError(StoreError::Kind::Io, QStringLiteral("cannot %1 (%2)").arg(doing, reason),
                     QFileInfo(path).fileName());
}

void syncPath(const QString& path, bool directory)
{
    const int fd = ::open(native(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        ioFailure(QStringLiteral("open %1 to sync it").arg(QDir::toNativeSeparators(path)), path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        ioFailure(QStringLiteral("sync %1").arg(QDir::toNativeSeparators(path)), path);
}

// A renamed or removed name is only safe once the directory that holds it is on disk.
void syncDir(const QString& dir)
{
    syncPath(dir, true);
}

bool renameTo(const QString& from, const QString& to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

// A plain database file starts with the SQLite header; an encrypted one with random bytes.
bool isPlain(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Removes a copy the swap no longer needs. One that holds the data in the clear while the table beside it is
// encrypted is overwritten first: the password change was asked for to keep exactly those bytes from being read.
void removeCopy(const QString& copy, const QString& table)
{
    if (isPlain(copy) && exists(table) && !isPlain(table)) {
        const int fd = ::open(native(copy).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            ioFailure(QStringLiteral("overwrite %1").arg(QDir::toNativeSeparators(copy)), copy);
        const QByteArray zeros(64 * 1024, '\0');
        for (qint64 left = QFileInfo(copy).size(); left > 0;) {
            const ssize_t written =
                ::write(fd, zeros.constData(), static_cast<size_t>(std::min<qint64>(left, zeros.size())));
            if (written <= 0) {
                ::close(fd);
                ioFailure(QStringLiteral("overwrite %1").arg(QDir::toNativeSeparators(copy)), copy);
            }
            left -= written;
        }
        const int rc = ::fsync(fd);
        ::close(fd);
        if (rc != 0)
            ioFailure(QStringLiteral("overwrite %1").arg(QDir::toNativeSeparators(copy)), copy);
    }
    if (::unlink(native(copy).constData()) != 0 && errno != ENOENT)
        ioFailure(QStringLiteral("remove %1").arg(QDir::toNativeSeparators(copy)), copy);
}

void writeManifest(const QString& dir)
{
    const QString path = manifestPath(dir);
    const QString temporary = path + kManifestTemporary;
    const int fd = ::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        ioFailure(QStringLiteral("write %1; nothing was changed").arg(QLatin1String(Rekey::ManifestName)), path);
    const bool written =
        ::write(fd, kManifestText.constData(), static_cast<size_t>(kManifestText.size())) == kManifestText.size()
        && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !renameTo(temporary, path)) {
        ::unlink(native(temporary).constData());
        ioFailure(QStringLiteral("write %1; nothing was changed").arg(QLatin1String(Rekey::ManifestName)), path);
    }
}

class Steps
{
public:
    Steps(const QString& dir, const Rekey::StepHook& hook) : m_dir(dir), m_hook(hook) {}
    void done()
    {
        syncDir(m_dir);
        ++m_count;
        if (m_hook)
            m_hook(m_count);
    }

private:
    QString m_dir;
    const Rekey::StepHook& m_hook;
    int m_count = 0;
};

[[noreturn]] void unexpectedState(const QString& dir, int number, const QString& what)
{
    const QString& name = TableSchema::table(number).fileName;
    throw StoreError(StoreError::Kind::Damaged,
                     QStringLiteral("an interrupted change of the table password left %1 in %2 %3; put the files "
                                    "back from a copy, then remove %4")
                         .arg(name, QDir::toNativeSeparators(dir), what, QLatin1String(Rekey::ManifestName)),
                     name);
}

// Moves every copy into place: the state of each file after any step is one of (original in place, copy beside),
// (original aside, copy beside, no table) or (original aside, copy in place), and each is carried on from where it
// stands. Returns the table whose rename failed, or 0.
int swapForward(const QString& dir, Steps& steps)
{
    for (int number = 1; number <= TableSchema::TableCount; ++number) {
        const QString path = TableFiles::filePath(dir, number);
        const QString copy = newCopy(dir, number);
        const QString old = oldCopy(dir, number);
        if (!exists(copy)) {
            if (!exists(path))
                unexpectedState(dir, number, QStringLiteral("missing, with no re-keyed copy to put in its place"));
            continue; // already swapped
        }
        if (exists(path)) {
            if (exists(old))
                unexpectedState(dir, number, QStringLiteral("beside both an old and a new copy"));
            if (!renameTo(path, old))
                return number;
            steps.done();
        }
        if (!renameTo(copy, path))
            return number;
        steps.done();
    }
    return 0;
}

void removeOldCopies(const QString& dir, Steps& steps)
{
    for (int number = 1; number <= TableSchema::TableCount; ++number) {
        const QString old = oldCopy(dir, number);
        if (!exists(old))
            continue;
        removeCopy(old, TableFiles::filePath(dir, number));
        steps.done();
    }
    if (::unlink(native(manifestPath(dir)).constData()) != 0 && errno != ENOENT)
        ioFailure(QStringLiteral("remove %1").arg(QLatin1String(Rekey::ManifestName)), manifestPath(dir));
    steps.done();
}

// Puts the originals back after a rename failed in this run; each copy goes back beside its table, so that if
// this too is cut short, the manifest still lets the next open finish the swap forward.
bool swapBack(const QString& dir)
{
    for (int number = 1; number <= TableSchema::TableCount; ++number) {
        const QString path = TableFiles::filePath(dir, number);
        const QString old = oldCopy(dir, number);
        if (!exists(old))
            continue;
        if (exists(path) && !renameTo(path, newCopy(dir, number)))
            return false;
        if (!renameTo(old, path))
            return false;
    }
    syncDir(dir);
    return true;
}

// Copies left by a run that died before its manifest: the originals are untouched, the copies are dropped.
void removeUndecided(const QString& dir)
{
    for (int number = 1; number <= TableSchema::TableCount; ++number) {
        const QString copy = newCopy(dir, number);
        if (exists(copy))
            removeCopy(copy, TableFiles::filePath(dir, number));
    }
    ::unlink(native(manifestPath(dir) + kManifestTemporary).constData());
    syncDir(dir);
}

} // namespace

bool Rekey::swapPending(const QString& dir)
{
    if (exists(manifestPath(dir)) || exists(manifestPath(dir) + kManifestTemporary))
        return true;
    for (int number = 1; number <= TableSchema::TableCount; ++number)
        if (exists(newCopy(dir, number)))
            return true;
    return false;
}

bool Rekey::recover(const QString& dir)
{
    if (!exists(manifestPath(dir))) {
        removeUndecided(dir);
        return false;
    }
    const StepHook none;
    Steps steps(dir, none);
    if (const int failed = swapForward(dir, steps))
        ioFailure(QStringLiteral("finish the interrupted change of the table password at %1 in %2")
                      .arg(TableSchema::table(failed).fileName, QDir::toNativeSeparators(dir)),
                  TableFiles::filePath(dir, failed));
    removeOldCopies(dir, steps);
    return true;
}

void Rekey::run(const QString& dir, const std::optional<QString>& oldPassword,
                const std::optional<QString>& newPassword, const StepHook& afterStep, const QString& program)
{
    // Taking it finishes whatever an earlier run left behind, so the copies below start from a whole set.
    DirectoryLock directory =
        DirectoryLock::acquire(dir, DirectoryLock::Mode::Exclusive, DirectoryLock::DefaultWaitMs, program);
    const QString newKey = newPassword.value_or(QString());
    // The new files share one salt, so that opening the set derives its key once.
    const QByteArray newCipherKey = newSetCipherKey(newKey);

    // Every original stays open, with its write lock held, until the swap is over.
    std::vector<std::unique_ptr<LockedOriginal>> originals;
    auto cleanNew = [&] {
        for (int number = 1; number <= TableSchema::TableCount; ++number)
            QFile::remove(newCopy(dir, number));
    };
    try {
        for (int number = 1; number <= TableSchema::TableCount; ++number) {
            const TableDef& table = TableSchema::table(number);
            const QString copy = newCopy(dir, number);
            QFile::remove(copy);
            // An old copy here was left by a version of the program that kept no manifest; the table beside it is
            // the one in use, and the swap below must find the name free.
            if (exists(oldCopy(dir, number)) && exists(TableFiles::filePath(dir, number)))
                removeCopy(oldCopy(dir, number), TableFiles::filePath(dir, number));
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
            attach.bind(1, copy).bindStaticText(2, newCipherKey).run();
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
        // Each copy must open under the new key, and be on disk, before the change is decided.
        for (int number = 1; number <= TableSchema::TableCount; ++number) {
            Database check = Database::open(newCopy(dir, number), false, TableSchema::table(number).fileName);
            if (!newKey.isEmpty())
                check.key(newKey);
            Statement probe(check, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            probe.step();
            syncPath(newCopy(dir, number), false);
        }
        writeManifest(dir);
    } catch (...) {
        originals.clear();
        cleanNew();
        throw;
    }

    Steps steps(dir, afterStep);
    steps.done(); // the manifest
    if (const int failed = swapForward(dir, steps)) {
        const int error = errno;
        originals.clear();
        if (swapBack(dir)) {
            ::unlink(native(manifestPath(dir)).constData());
            syncDir(dir);
            cleanNew();
            errno = error;
            ioFailure(QStringLiteral("replace %1; every table file keeps its old password")
                          .arg(TableSchema::table(failed).fileName),
                      TableFiles::filePath(dir, failed));
        }
        errno = error;
        ioFailure(QStringLiteral("replace %1, nor put the old files back; the next program to open %2 finishes the "
                                 "change to the new password")
                      .arg(TableSchema::table(failed).fileName, QDir::toNativeSeparators(dir)),
                  TableFiles::filePath(dir, failed));
    }
    originals.clear();
    removeOldCopies(dir, steps);
}

} // namespace karolix
