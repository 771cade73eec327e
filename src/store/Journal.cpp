#include "store/Journal.h"

#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QThread>

#include <sqlcipher/sqlite3.h>

#include <array>
#include <cstring>
#include <new>

namespace karolix {

namespace {

constexpr int RetryForMs = Journal::DefaultRetryForMs;

JournalEntry stamped(const QString& password, const QDateTime& when)
{
    // A batch stamps thousands of entries within one second: format each second once.
    struct Stamp
    {
        qint64 day = -1;
        int second = -1;
        QString date;
        QString time;
    };
    thread_local Stamp last;
    const QDate date = when.date();
    const QTime time = when.time();
    if (date.toJulianDay() != last.day || time.msecsSinceStartOfDay() / 1000 != last.second) {
        last.day = date.toJulianDay();
        last.second = time.msecsSinceStartOfDay() / 1000;
        last.date = date.toString(QStringLiteral("yyyy-MM-dd"));
        last.time = time.toString(QStringLiteral("HH:mm:ss"));
    }
    JournalEntry e;
    e.date = last.date;
    e.time = last.time;
    e.password = password;
    return e;
}

JournalEntry mark(const char* word, const QString& password, const QDateTime& when)
{
    JournalEntry e = stamped(password, when);
    const QString text = QString::fromLatin1(word);
    for (qsizetype i = 0; i < text.size(); ++i)
        e.cells[static_cast<size_t>(i)] = text.mid(i, 1);
    return e;
}

} // namespace

JournalEntry JournalEntry::lookup(const QStringList& cells, const QString& password, const QDateTime& when)
{
    JournalEntry e = stamped(password, when);
    for (qsizetype i = 0; i < cells.size() && i < 17; ++i)
        e.cells[static_cast<size_t>(i)] = cells[i];
    return e;
}

JournalEntry JournalEntry::startMark(const QString& password, const QDateTime& when)
{
    return mark("BEGIN", password, when);
}

JournalEntry JournalEntry::endMark(const QString& password, const QDateTime& when)
{
    return mark("END", password, when);
}

Journal Journal::open(const QString& dir, const std::optional<QString>& password, int busyTimeoutMs)
{
    // Another program appending without pause can keep the file busy longer than one busy timeout; opening is
    // worth a few more tries, as appending is.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            return Journal(TableFiles::openTable(dir, tableNumber(TableId::Journal), password, busyTimeoutMs));
        } catch (const StoreError& e) {
            if (e.kind() != StoreError::Kind::Locked || waited.elapsed() + busyTimeoutMs > RetryForMs)
                throw;
        }
    }
}

qint64 Journal::append(const JournalEntry& entry)
{
    return append(std::vector<JournalEntry>{entry});
}

namespace {

// The entries being appended, as the rows of a table SQLite reads: one statement inserts them all, each value
// handed over where it lies instead of bound first (binding a value cost as much as inserting it). The rows are
// those of the append running on this thread, set only while its statement runs.
struct PendingRows
{
    const JournalEntry* from = nullptr;
    qsizetype count = 0;
};
thread_local PendingRows pendingRows;

constexpr const char* RowsTable = "karolix_journal_rows";
constexpr int ColumnsPerEntry = 20;
constexpr int CellsPerEntry = 17;

// The columns an entry is written to and read from, in its order: Date, Time, Password, C1..C17.
QString entryColumns()
{
    QStringList columns{QStringLiteral("\"Date\""), QStringLiteral("\"Time\""), QStringLiteral("\"Password\"")};
    for (int k = 1; k <= CellsPerEntry; ++k)
        columns << QStringLiteral("\"C%1\"").arg(k);
    return columns.join(QStringLiteral(", "));
}

struct RowsCursor : sqlite3_vtab_cursor
{
    qsizetype at = 0;
    // The date and time last handed over, as UTF-8: the entries of a batch mostly share them.
    std::array<const QString*, 2> stamp{};
    std::array<QByteArray, 2> stampUtf8;
};

int rowsConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    // The journal's columns, in its order: Date, Time, Password, C1..C17.
    const int rc =
        sqlite3_declare_vtab(db, "CREATE TABLE x(d, t, p, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, "
                                 "c13, c14, c15, c16, c17)");
    if (rc != SQLITE_OK)
        return rc;
    *table = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!*table)
        return SQLITE_NOMEM;
    std::memset(*table, 0, sizeof(sqlite3_vtab));
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

int rowsBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 1e6;
    return SQLITE_OK;
}

int rowsOpen(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new (std::nothrow) RowsCursor;
    return *cursor ? SQLITE_OK : SQLITE_NOMEM;
}

int rowsClose(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<RowsCursor*>(cursor);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    static_cast<RowsCursor*>(cursor)->at = 0;
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<RowsCursor*>(cursor)->at;
    return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor* cursor)
{
    return static_cast<RowsCursor*>(cursor)->at >= pendingRows.count;
}

int rowsColumn(sqlite3_vtab_cursor* c, sqlite3_context* context, int column)
{
    RowsCursor& cursor = *static_cast<RowsCursor*>(c);
    const JournalEntry& entry = pendingRows.from[cursor.at];
    const int cell = column - (ColumnsPerEntry - CellsPerEntry);
    const QString& text = cell >= 0     ? entry.cells[size_t(cell)]
                          : column == 0 ? entry.date
                          : column == 1 ? entry.time
                                        : entry.password;
    // An empty text is stored as an empty field, as every table does.
    if (text.isEmpty()) {
        sqlite3_result_null(context);
    } else if (const char* ascii = constantAsciiUtf8(text)) {
        // A cell is mostly one ASCII character: neither converted nor copied.
        sqlite3_result_text(context, ascii, 1, SQLITE_STATIC);
    } else if (column < 2) {
        QByteArray& utf8 = cursor.stampUtf8[size_t(column)];
        if (!cursor.stamp[size_t(column)] || *cursor.stamp[size_t(column)] != text)
            utf8 = text.toUtf8();
        cursor.stamp[size_t(column)] = &text;
        sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    } else {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = static_cast<RowsCursor*>(cursor)->at;
    return SQLITE_OK;
}

// Read only, and eponymous (no xCreate): it is there on every connection it is registered with, with no schema
// entry in the file.
const sqlite3_module rowsModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = rowsConnect,
    .xBestIndex = rowsBestIndex,
    .xDisconnect = rowsDisconnect,
    .xDestroy = nullptr,
    .xOpen = rowsOpen,
    .xClose = rowsClose,
    .xFilter = rowsFilter,
    .xNext = rowsNext,
    .xEof = rowsEof,
    .xColumn = rowsColumn,
    .xRowid = rowsRowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
};

void registerRows(Database& db)
{
    // A second journal on the same connection finds it registered already, which is as good.
    const int rc = sqlite3_create_module_v2(db.handle(), RowsTable, &rowsModule, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_MISUSE)
        db.fail(QStringLiteral("preparing the journal of"));
}

// The entries a statement's run reads, on this thread, and none once it is over, however it ends.
class RowsGiven
{
public:
    explicit RowsGiven(const std::vector<JournalEntry>& entries)
    {
        pendingRows = {entries.data(), qsizetype(entries.size())};
    }
    ~RowsGiven() { pendingRows = {}; }
    RowsGiven(const RowsGiven&) = delete;
    RowsGiven& operator=(const RowsGiven&) = delete;
};

} // namespace

Journal::Journal(Database db) : Journal(std::make_shared<Database>(std::move(db))) {}

Journal::Journal(std::shared_ptr<Database> db) : m_db(std::move(db))
{
    registerRows(*m_db);
}

qint64 Journal::append(const std::vector<JournalEntry>& entries)
{
    if (entries.empty())
        return -1;

    // Another program may hold the file longer than one busy timeout (a long batch of its own); keep trying for a
    // while rather than lose the entry. The write lock is taken at the start, so a retry repeats nothing half-done.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            WriteTransaction write(*m_db);
            if (!m_insert) {
                // The rows' columns are these, in this order. The rows are read in order, and each takes the next
                // key.
                m_insert = std::make_shared<Statement>(*m_db, QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM %3")
                                                                  .arg(TableSchema::table(TableId::Journal).sqlTable,
                                                                       entryColumns(), QLatin1String(RowsTable)));
            }
            {
                const RowsGiven given(entries);
                m_insert->reset();
                m_insert->run();
            }
            const qint64 last = m_db->lastInsertRowId();
            write.commit();
            return last;
        } catch (const StoreError& e) {
            if (e.kind() != StoreError::Kind::Locked || waited.elapsed() > m_retryForMs)
                throw;
            QThread::msleep(10);
        }
    }
}

std::vector<JournalEntry> Journal::entries()
{
    Statement st(*m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                            .arg(entryColumns(), TableSchema::table(TableId::Journal).sqlTable));
    std::vector<JournalEntry> all;
    while (st.step()) {
        JournalEntry e;
        e.date = st.text(0);
        e.time = st.text(1);
        e.password = st.text(2);
        for (int k = 0; k < 17; ++k)
            e.cells[static_cast<size_t>(k)] = st.text(3 + k);
        all.push_back(std::move(e));
    }
    return all;
}

JournalBatch::~JournalBatch()
{
    try {
        flush();
    } catch (const StoreError&) {
        // A destructor cannot report; callers that care call flush() themselves before.
    }
}

void JournalBatch::add(const JournalEntry& entry)
{
    add(JournalEntry(entry));
}

void JournalBatch::add(JournalEntry&& entry)
{
    if (m_pending.empty())
        m_since.start();
    m_pending.push_back(std::move(entry));
    if (static_cast<int>(m_pending.size()) >= GroupSize || m_since.elapsed() >= GroupMs)
        flush();
}

void JournalBatch::flush()
{
    if (m_pending.empty())
        return;
    m_journal.append(m_pending);
    m_pending.clear();
}

} // namespace karolix
