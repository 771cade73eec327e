#pragma once

#include "store/StoreError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace karolix {

// What a table file is keyed with for `password`: the raw key derived here from the file's salt when the library's
// cipher is the one assumed (each password and salt derived once per process), else the password itself. Empty
// for an empty password.
QByteArray cipherKeyFor(const QString& path, const QString& password);
// The key for the files of a new set: one salt drawn for them all, so that opening the set derives one key. The
// password itself when the cipher is not the one assumed, so that the library draws a salt per file.
QByteArray newSetCipherKey(const QString& password);
// What the library answers to a PRAGMA on no file (its version, its cipher's defaults); empty when it answers
// nothing.
QByteArray libraryPragma(const char* pragma);

// A thin RAII layer over SQLCipher. Every failure becomes a StoreError that names the table file, so no caller
// has to translate result codes. Text from users, files or settings only ever reaches SQL through bind().
class Database
{
public:
    static constexpr int DefaultBusyTimeoutMs = 5000;
    // A wait for another program's lock that lasts this long is worth telling the person in front of the screen
    // about, before the wait ends in an error or in success.
    static constexpr int NoticeAfterMs = 2000;

    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens path read-write; a missing file is created only when create is true. displayName is the
    // name used in messages (default: the file name of path). Sets the busy timeout to DefaultBusyTimeoutMs.
    static Database open(const QString& path, bool create = false, const QString& displayName = {});

    // Gives the connection its key before the first use; an empty password leaves the file plain.
    void key(const QString& password);
    // The same with what cipherKeyFor or newSetCipherKey gave; empty leaves the file plain.
    void keyWith(QByteArray cipherKey);

    void exec(const QString& sql);
    void setBusyTimeout(int ms);

    bool isOpen() const { return m_db != nullptr; }
    void close();
    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    const QString& displayName() const { return m_displayName; }
    void setDisplayName(const QString& name) { m_displayName = name; }

    int lastErrorCode() const;
    QString lastError() const;
    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    // The error of the last failed call as a StoreError; `doing` says what was being done ("reading", ...).
    StoreError error(const QString& doing = {}) const;
    // The same for the result code of a call that has just failed; when a file cannot be written, the error names
    // that one file (or its directory) whatever the connection's display name, and a lock error names the
    // programs holding the lock.
    StoreError errorOf(int code, const QString& doing = {}) const;
    [[noreturn]] void fail(const QString& doing = {}) const;

    // Maps a SQLite result code to a StoreError naming file.
    static StoreError errorFor(int code, const QString& file, const QString& detail, const QString& doing = {});
    // Where a lock wait that has lasted NoticeAfterMs is told ("waiting for kar_out.DB, locked by ..."): the desktop
    // program and the tool show it; unset, nothing is told. One for the process, as there is one person to tell.
    static void setWaitNotice(std::function<void(const QString&)> notice);
    static void noticeWait(const QString& text);

private:
    struct BusyWait;
    static int onBusy(void* wait, int count);
    // The table files this connection reads, as paths: main and every file it has attached under its display name.
    QStringList filePaths() const;
    QString lockText() const;

    sqlite3* m_db = nullptr;
    std::unique_ptr<BusyWait> m_busy;
    QString m_path;
    QString m_displayName;
};

// One write on a connection. The outermost takes the write lock at once (BEGIN IMMEDIATE, waiting up to the busy
// timeout), so no later statement of it fails on a lock half-way; one begun inside another transaction nests as a
// savepoint, so the whole stands or falls together. Rolled back on destruction unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database& db, const char* savepoint = "karolix_write");
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();
    bool isOutermost() const { return m_outermost; }

private:
    Database& m_db;
    QString m_savepoint;
    bool m_outermost = false;
    bool m_done = false;
};

// The UTF-8 of a one-character ASCII text from a constant table, to hand to SQLite as static text without
// converting or copying it; null for any other text.
const char* constantAsciiUtf8(const QString& text);

// A prepared statement. Indexes of bind() are 1-based as in SQLite, column getters are 0-based.
class Statement
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    Statement& bind(int index, int value);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, const QByteArray& blob);
    Statement& bind(int index, const std::optional<qint64>& value);
    Statement& bind(int index, const std::optional<QString>& value);
    // Null QVariant binds NULL; integers, strings and byte arrays bind as themselves.
    Statement& bind(int index, const QVariant& value);
    Statement& bindNull(int index);
    // Binds UTF-8 text without copying it: `utf8` must outlive the statement's next run.
    Statement& bindStaticText(int index, const QByteArray& utf8);

    // Runs one step: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    void reset();
    void clearBindings();

    int columnCount() const;
    bool isNull(int column) const;
    int integer(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    // The text as the file holds it, UTF-8, valid until the next step; a null view for NULL.
    QByteArrayView utf8(int column) const;
    QByteArray blob(int column) const;
    std::optional<qint64> optionalInt(int column) const;
    // Null becomes a null QVariant; integers qint64, text QString, blobs QByteArray.
    QVariant value(int column) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void check(int rc, const char* doing);

    Database* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace karolix
