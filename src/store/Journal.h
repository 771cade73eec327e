#pragma once

#include "store/Sqlite.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace karolix {

// One record of the journal table kar_out.DB.
struct JournalEntry
{
    QString date;                  // YYYY-MM-DD
    QString time;                  // HH:MM:SS
    QString password;              // OperatorPassword at that moment
    std::array<QString, 17> cells; // C1 .. C17; "" for an empty cell

    bool operator==(const JournalEntry&) const = default;

    // A lookup: the VIN cells (up to 17; missing ones empty) at `when`.
    static JournalEntry lookup(const QStringList& cells, const QString& password,
                               const QDateTime& when = QDateTime::currentDateTime());
    // The marks of a run: "B","E","G","I","N" and "E","N","D" in the first cells.
    static JournalEntry startMark(const QString& password, const QDateTime& when = QDateTime::currentDateTime());
    static JournalEntry endMark(const QString& password, const QDateTime& when = QDateTime::currentDateTime());
};

// Appending to and reading the journal, on a connection of its own or on the one the data module's journal
// dataset reads. Appends of several programs at once wait for each other (busy timeout, then retries) and none is
// lost.
class Journal
{
public:
    explicit Journal(Database db);
    explicit Journal(std::shared_ptr<Database> db);
    // Opens kar_out.DB in dir (StoreError as TableFiles::openTable; a lock is waited for up to a minute).
    static Journal open(const QString& dir, const std::optional<QString>& password,
                        int busyTimeoutMs = Database::DefaultBusyTimeoutMs);

    // How long an append goes on trying while other programs keep the file locked (default a minute: their batches
    // may hold it for a while, and an entry is worth waiting for). A program that cannot wait that long, one
    // starting up in front of a person, shortens it.
    void setRetryFor(int ms) { m_retryForMs = ms; }
    static constexpr int DefaultRetryForMs = 60000;

    // Both return the key of the last record written (-1 when there was none).
    qint64 append(const JournalEntry& entry);
    qint64 append(const std::vector<JournalEntry>& entries); // one transaction

    // Every record in the order written.
    std::vector<JournalEntry> entries();

    Database& database() { return *m_db; }

private:
    std::shared_ptr<Database> m_db;
    // The statement entries are written with, prepared once (a batch writes a group every second). Released before
    // the connection it belongs to.
    std::shared_ptr<Statement> m_insert;
    int m_retryForMs = DefaultRetryForMs;
};

// Appends for a long batch (the command-line tool): entries are committed in groups, when 4,096 are waiting or a
// second has passed since the oldest of them, and on flush() or destruction, so a crash loses at most the group in
// flight. Every commit syncs the file, its rollback journal and the directory, four syncs that hold up the thread
// writing the batch's output: groups of 1,000 made a batch of a hundred thousand lookups a tenth slower.
class JournalBatch
{
public:
    static constexpr int GroupSize = 4096;
    static constexpr int GroupMs = 1000;

    explicit JournalBatch(Journal& journal) : m_journal(journal) {}
    ~JournalBatch();
    JournalBatch(const JournalBatch&) = delete;
    JournalBatch& operator=(const JournalBatch&) = delete;

    void add(const JournalEntry& entry);
    void add(JournalEntry&& entry);
    void flush();
    int pending() const { return static_cast<int>(m_pending.size()); }

private:
    Journal& m_journal;
    std::vector<JournalEntry> m_pending;
    QElapsedTimer m_since;
};

} // namespace karolix
