#include "store/Sqlite.h"

#include "store/KeyDerivation.h"
#include "store/LockHolders.h"
#include "store/PageCipher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace karolix {

namespace {

std::function<void(const QString&)>& waitNotice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

} // namespace

// Our own busy handler rather than sqlite3_busy_timeout: the same bounded wait, but one that can say what it waits
// for once it has lasted a while.
struct Database::BusyWait
{
    const Database* db = nullptr;
    int timeoutMs = DefaultBusyTimeoutMs;
    QElapsedTimer since;
    bool told = false;
};

int Database::onBusy(void* arg, int count)
{
    auto* wait = static_cast<BusyWait*>(arg);
    if (count == 0) {
        wait->since.start();
        wait->told = false;
    }
    const qint64 elapsed = wait->since.elapsed();
    if (elapsed >= wait->timeoutMs)
        return 0;
    if (!wait->told && elapsed >= NoticeAfterMs) {
        wait->told = true;
        noticeWait(QStringLiteral("waiting for %1").arg(wait->db->lockText()));
    }
    ::usleep(count < 10 ? 2000 : 20000);
    return 1;
}

void Database::setWaitNotice(std::function<void(const QString&)> notice)
{
    waitNotice() = std::move(notice);
}

void Database::noticeWait(const QString& text)
{
    if (waitNotice())
        waitNotice()(text);
}

QStringList Database::filePaths() const
{
    const QString dir = QFileInfo(m_path).absolutePath();
    QStringList paths;
    for (const QString& name : m_displayName.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        paths << QDir(dir).filePath(name);
    if (paths.isEmpty())
        paths << m_path;
    return paths;
}

// "kar_out.DB, locked by karolix (pid 1234)": ourselves left out, as a lock of our own is no one else's to release.
QString Database::lockText() const
{
    QStringList holders;
    const QString self = QStringLiteral(" (pid %1)").arg(::getpid());
    for (const QString& path : filePaths())
        for (const QString& holder : LockHolders::ofDatabase(path))
            if (!holder.endsWith(self) && !holders.contains(holder))
                holders << holder;
    return QStringLiteral("%1, %2").arg(m_displayName, LockHolders::lockedBy(holders));
}

Database::~Database()
{
    close();
}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_busy(std::move(other.m_busy)), m_path(std::move(other.m_path)),
      m_displayName(std::move(other.m_displayName))
{
    if (m_busy)
        m_busy->db = this;
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_busy = std::move(other.m_busy);
        if (m_busy)
            m_busy->db = this;
        m_path = std::move(other.m_path);
        m_displayName = std::move(other.m_displayName);
    }
    return *this;
}

Database Database::open(const QString& path, bool create, const QString& displayName)
{
    // Before any file is keyed, so that every one gets the faster page functions.
    PageCipher::install();
    Database db;
    db.m_path = path;
    db.m_displayName = displayName.isEmpty() ? QFileInfo(path).fileName() : displayName;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db.m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = db.m_db ? QString::fromUtf8(sqlite3_errmsg(db.m_db)) : QString();
        const StoreError err = errorFor(rc, db.m_displayName, detail, QStringLiteral("opening"));
        db.close();
        throw err;
    }
    sqlite3_extended_result_codes(db.m_db, 0);
    db.setBusyTimeout(DefaultBusyTimeoutMs);
    return db;
}

namespace {

// The cipher of this library derives a file's key as PBKDF2-HMAC-SHA1 of the password and the file's salt (its
// first 16 bytes), 64,000 iterations, 32 bytes. When it is that cipher, the key is derived here, by the same
// function and count, and given as the raw key: the same key for the same file, at a fraction of the library's
// time. Any other cipher or settings leave the derivation to the library.
constexpr int KdfIterations = 64000;
constexpr int KeyBytes = 32;
constexpr qint64 SaltBytes = 16;

bool cipherDerivesAsAssumed()
{
    static const bool assumed = libraryPragma("PRAGMA cipher_version").startsWith("3.")
                                && libraryPragma("PRAGMA cipher_default_kdf_iter").toInt() == KdfIterations;
    return assumed;
}

// The key of a password and a salt, derived once for the process: the files of one set share their salt (see
// newSetCipherKey), so a start that opens four or seventeen of them derives one key, not one per file. Threads opening
// files of one set side by side wait for the one deriving it. The cache is known by a digest of the password, so
// it holds no copy of the password itself.
QByteArray derivedKey(const QByteArray& password, const QByteArray& salt)
{
    struct Known
    {
        QByteArray id; // SHA-256 of salt and password
        std::shared_future<QByteArray> key;
    };
    static std::mutex mutex;
    static std::deque<Known> known;
    const QByteArray id = QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256);
    std::promise<QByteArray> derived;
    std::shared_future<QByteArray> key;
    {
        std::lock_guard lock(mutex);
        const auto found = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.id == id; });
        if (found != known.end())
            return found->key.get();
        key = derived.get_future().share();
        known.push_back({id, key});
        if (known.size() > 8) // a long-running program meets few passwords and few sets
            known.pop_front();
    }
    derived.set_value(pbkdf2HmacSha1(password, salt, KdfIterations, KeyBytes));
    return key.get();
}

QByteArray hexKey(const QByteArray& key, const QByteArray& salt)
{
    return "x'" + key.toHex() + salt.toHex() + "'";
}

// "x'<hex key>'" for the file at path, or empty when the file has no salt yet (a file being created).
QByteArray rawKeyText(const QString& path, const QByteArray& password)
{
    if (!cipherDerivesAsAssumed())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 1024)
        return {};
    const QByteArray salt = file.read(SaltBytes);
    if (salt.size() != SaltBytes)
        return {};
    return hexKey(derivedKey(password, salt), QByteArray());
}

} // namespace

QByteArray libraryPragma(const char* pragma)
{
    sqlite3* probe = nullptr;
    QByteArray answer;
    if (sqlite3_open(":memory:", &probe) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(probe, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            answer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(probe);
    return answer;
}

QByteArray cipherKeyFor(const QString& path, const QString& password)
{
    if (password.isEmpty())
        return {};
    QByteArray bytes = password.toUtf8();
    const QByteArray raw = rawKeyText(path, bytes);
    if (raw.isEmpty())
        return bytes;
    bytes.fill('\0');
    return raw;
}

QByteArray newSetCipherKey(const QString& password)
{
    if (password.isEmpty() || !cipherDerivesAsAssumed())
        return password.toUtf8();
    QByteArray salt(SaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        return password.toUtf8(); // the library then draws a salt per file itself
    return hexKey(derivedKey(password.toUtf8(), salt), salt);
}

void Database::key(const QString& password)
{
    if (!password.isEmpty())
        keyWith(cipherKeyFor(m_path, password));
}

void Database::keyWith(QByteArray cipherKey)
{
    if (cipherKey.isEmpty())
        return;
    const int rc = sqlite3_key(m_db, cipherKey.constData(), static_cast<int>(cipherKey.size()));
    // The copy handed in does not stay in memory longer than it is needed.
    cipherKey.fill('\0');
    if (rc != SQLITE_OK)
        fail(QStringLiteral("setting the table password of"));
}

void Database::exec(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &message);
    if (message)
        sqlite3_free(message);
    if (rc != SQLITE_OK)
        fail();
}

void Database::setBusyTimeout(int ms)
{
    if (!m_db)
        return;
    if (!m_busy)
        m_busy = std::make_unique<BusyWait>();
    m_busy->db = this;
    m_busy->timeoutMs = ms;
    sqlite3_busy_handler(m_db, &Database::onBusy, m_busy.get());
}

void Database::close()
{
    if (m_db) {
        // close_v2 waits for statements still alive instead of failing; they are finalised by their owners.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int Database::lastErrorCode() const
{
    return m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
}

QString Database::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("the table file is not open");
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

namespace {

// SQLite says "unable to open database file" when it cannot create a rollback journal beside a file and "attempt to
// write a readonly database" for a file it could open for reading only, and neither says which file when several
// are attached. The one file, or the directory, that cannot be written is found here.
std::optional<StoreError> unwritable(sqlite3* db)
{
    sqlite3_stmt* list = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<StoreError> found;
    while (!found && sqlite3_step(list) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 2));
        if (!name || !*name) // temp and in-memory databases have no file
            continue;
        const QFileInfo file(QString::fromUtf8(name));
        const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
        if (!file.isWritable())
            found = StoreError(StoreError::Kind::Io,
                               QStringLiteral("table file %1 is read-only; make it writable (chmod u+w %2) and try "
                                              "again")
                                   .arg(file.fileName(), shown),
                               file.fileName());
        else if (!QFileInfo(file.absolutePath()).isWritable())
            found = StoreError(StoreError::Kind::Io,
                               QStringLiteral("the directory %1 cannot be written, so table file %2 cannot keep its "
                                              "rollback journal there; make the directory writable (chmod u+w %1) "
                                              "and try again")
                                   .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName()),
                               file.fileName());
    }
    sqlite3_finalize(list);
    return found;
}

} // namespace

StoreError Database::errorOf(int code, const QString& doing) const
{
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return StoreError(StoreError::Kind::Locked,
                          QStringLiteral("table file %1; try again when it is free").arg(lockText()), m_displayName);
    if (m_db && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM)) {
        if (std::optional<StoreError> cause = unwritable(m_db))
            return *cause;
    }
    // A full disk is one place whichever of the attached files met it: the directory they share.
    if (primary == SQLITE_FULL && !m_path.isEmpty()) {
        const QString dir = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
        return StoreError(StoreError::Kind::Io,
                          QStringLiteral("disk full while writing table files in %1 (%2); free some space there and "
                                         "try again")
                              .arg(dir, m_displayName),
                          m_displayName);
    }
    return errorFor(code, m_displayName, lastError(), doing);
}

StoreError Database::error(const QString& doing) const
{
    return errorOf(lastErrorCode(), doing);
}

void Database::fail(const QString& doing) const
{
    throw error(doing);
}

StoreError Database::errorFor(int code, const QString& file, const QString& detail, const QString& doing)
{
    using Kind = StoreError::Kind;
    const QString what = doing.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(doing);
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return StoreError(Kind::WrongPassword,
                          QStringLiteral("wrong table password, or not a table file: %1").arg(file), file);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreError(Kind::Locked,
                          QStringLiteral("table file is locked by another program: %1; try again when it is free")
                              .arg(file),
                          file);
    case SQLITE_CORRUPT:
        return StoreError(Kind::Damaged, QStringLiteral("table file is damaged: %1; restore it from a copy").arg(file),
                          file);
    case SQLITE_CANTOPEN:
        return StoreError(Kind::Io, QStringLiteral("cannot open table file %1: %2").arg(file, detail), file);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StoreError(Kind::Io, QStringLiteral("table file cannot be written: %1; check its permissions").arg(file),
                          file);
    case SQLITE_FULL:
        return StoreError(Kind::Io, QStringLiteral("disk full while writing table file %1").arg(file), file);
    case SQLITE_IOERR:
        return StoreError(Kind::Io, QStringLiteral("read or write error on table file %1: %2").arg(file, detail), file);
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return StoreError(Kind::Invalid, QStringLiteral("value refused by table file %1: %2").arg(file, detail), file);
    case SQLITE_MISUSE:
    case SQLITE_ERROR:
    default:
        return StoreError(Kind::Usage, QStringLiteral("table file %1%2: %3").arg(file, what, detail), file);
    }
}

WriteTransaction::WriteTransaction(Database& db, const char* savepoint)
    : m_db(db), m_savepoint(QLatin1String(savepoint)), m_outermost(!db.inTransaction())
{
    m_db.exec(m_outermost ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT %1").arg(m_savepoint));
}

WriteTransaction::~WriteTransaction()
{
    if (m_done)
        return;
    try {
        if (!m_outermost) {
            m_db.exec(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint));
            m_db.exec(QStringLiteral("RELEASE %1").arg(m_savepoint));
        } else if (m_db.inTransaction()) {
            // SQLite may have rolled back already (a full disk, an I/O error): then there is nothing to undo.
            m_db.exec(QStringLiteral("ROLLBACK"));
        }
    } catch (const StoreError&) {
        // The error that ended the write is the one worth reporting; closing the connection rolls back the rest.
    }
}

void WriteTransaction::commit()
{
    m_db.exec(m_outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE %1").arg(m_savepoint));
    m_done = true;
}

Statement::Statement(Database& db, const QString& sql) : m_db(&db)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        db.fail();
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::check(int rc, const char* doing)
{
    if (rc != SQLITE_OK)
        m_db->fail(QString::fromLatin1(doing));
}

const char* constantAsciiUtf8(const QString& text)
{
    static constexpr auto ascii = [] {
        std::array<std::array<char, 2>, 128> table{};
        for (int c = 0; c < 128; ++c)
            table[static_cast<size_t>(c)][0] = static_cast<char>(c);
        return table;
    }();
    return text.size() == 1 && text[0].unicode() < 0x80 ? ascii[text[0].unicode()].data() : nullptr;
}

Statement& Statement::bind(int index, const QString& value)
{
    // A one-character ASCII text (a VIN cell: seventeen of every journal record) is bound without converting or
    // copying it.
    if (const char* ascii = constantAsciiUtf8(value)) {
        check(sqlite3_bind_text(m_stmt, index, ascii, 1, SQLITE_STATIC), "binding");
        return *this;
    }
    const QByteArray bytes = value.toUtf8();
    check(sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT),
          "binding");
    return *this;
}

Statement& Statement::bindStaticText(int index, const QByteArray& utf8)
{
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC), "binding");
    return *this;
}

Statement& Statement::bind(int index, int value)
{
    check(sqlite3_bind_int(m_stmt, index, value), "binding");
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value), "binding");
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& blob)
{
    // A zero-length blob stays a blob (not NULL): an empty picture is still a value the caller wrote.
    check(sqlite3_bind_blob(m_stmt, index, blob.isEmpty() ? "" : blob.constData(), static_cast<int>(blob.size()),
                            SQLITE_TRANSIENT),
          "binding");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<qint64>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const std::optional<QString>& value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return bind(index, value.toLongLong());
    case QMetaType::QByteArray:
        return bind(index, value.toByteArray());
    default:
        return bind(index, value.toString());
    }
}

Statement& Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index), "binding");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error code is that of the step; reset keeps the statement reusable.
    const StoreError err = m_db->errorOf(rc);
    sqlite3_reset(m_stmt);
    throw err;
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int Statement::integer(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return bytes.isNull() ? QString() : QString::fromUtf8(bytes);
}

QByteArrayView Statement::utf8(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArrayView(data, size) : QByteArrayView();
}

QByteArray Statement::blob(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

std::optional<qint64> Statement::optionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(int64(column));
    case SQLITE_FLOAT:
        return QVariant::fromValue<double>(sqlite3_column_double(m_stmt, column));
    case SQLITE_BLOB:
        return blob(column);
    default:
        return text(column);
    }
}

} // namespace karolix
