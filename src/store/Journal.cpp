#include "store/Journal.h"

#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QThread>

#include <algorithm>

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

// An empty text is stored as an empty field, as every table does. Bound directly, not through QVariant: a batch
// of a hundred thousand lookups binds two million of these.
void bindOrNull(Statement& st, int index, const QString& text)
{
    if (text.isEmpty())
        st.bindNull(index);
    else
        st.bind(index, text);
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

Journal::Journal(Database db) : m_db(std::make_shared<Database>(std::move(db))) {}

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

constexpr int ColumnsPerEntry = 20;
// Rows inserted by one statement: a batch journals tens of thousands of lookups, and each statement run costs
// its own start and its own update of the table's AUTOINCREMENT sequence. 32 rows keep the bound values under
// 999, the least limit an SQLite build may have.
constexpr int RowsPerStatement = 32;

constexpr int CellsPerEntry = 17;

// With `sharedStamp`, every row takes its date, time and password from the statement's first three parameters, and
// its cells from 17 of its own: the entries of a batch are stamped alike within each second, and binding a value
// costs about as much as inserting it.
QString insertSql(int rows, bool sharedStamp = false)
{
    QStringList columns{QStringLiteral("\"Date\""), QStringLiteral("\"Time\""), QStringLiteral("\"Password\"")};
    for (int k = 1; k <= CellsPerEntry; ++k)
        columns << QStringLiteral("\"C%1\"").arg(k);
    QStringList values;
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < ColumnsPerEntry; ++c) {
            if (!sharedStamp)
                row << QStringLiteral("?");
            else if (c < ColumnsPerEntry - CellsPerEntry)
                row << QStringLiteral("?%1").arg(c + 1);
            else
                row << QStringLiteral("?%1").arg(ColumnsPerEntry + r * CellsPerEntry + c - ColumnsPerEntry + 1);
        }
        values << QLatin1Char('(') + row.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(TableSchema::table(TableId::Journal).sqlTable, columns.join(QStringLiteral(", ")),
             values.join(QStringLiteral(", ")));
}

bool sameStamp(const JournalEntry& a, const JournalEntry& b)
{
    return a.date == b.date && a.time == b.time && a.password == b.password;
}

// Binds `rows` entries from `from` on, in their order, to a statement of insertSql(rows). The stamps are bound
// from UTF-8 kept in `stamps` until the statement has run: a group's entries mostly share one date and time.
void bindEntries(Statement& st, const JournalEntry* from, int rows, std::vector<QByteArray>& stamps)
{
    st.reset();
    stamps.clear();
    stamps.reserve(size_t(rows) * 2); // never moved while bound
    const QString* last = nullptr;
    auto bindStamp = [&](int index, const QString& text) {
        if (text.isEmpty()) {
            st.bindNull(index);
            return;
        }
        if (!last || *last != text)
            stamps.push_back(text.toUtf8());
        last = &text;
        st.bindStaticText(index, stamps.back());
    };
    int index = 1;
    for (const JournalEntry* e = from; e != from + rows; ++e) {
        bindStamp(index++, e->date);
        bindStamp(index++, e->time);
        bindOrNull(st, index++, e->password);
        for (const QString& cell : e->cells)
            bindOrNull(st, index++, cell);
    }
}

// The same for a statement of insertSql(rows, true), whose entries share the first one's stamp.
void bindSharingStamp(Statement& st, const JournalEntry* from, int rows)
{
    st.reset();
    bindOrNull(st, 1, from->date);
    bindOrNull(st, 2, from->time);
    bindOrNull(st, 3, from->password);
    int index = ColumnsPerEntry - CellsPerEntry + 1;
    for (const JournalEntry* e = from; e != from + rows; ++e) {
        for (const QString& cell : e->cells)
            bindOrNull(st, index++, cell);
    }
}

} // namespace

qint64 Journal::append(const std::vector<JournalEntry>& entries)
{
    if (entries.empty())
        return -1;
    const qsizetype count = qsizetype(entries.size());

    // Another program may hold the file longer than one busy timeout (a long batch of its own); keep trying for a
    // while rather than lose the entry. The write lock is taken at the start, so a retry repeats nothing half-done.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            WriteTransaction write(*m_db);
            std::vector<QByteArray> stamps;
            qsizetype at = 0;
            for (; count - at >= RowsPerStatement; at += RowsPerStatement) {
                const JournalEntry* const from = entries.data() + at;
                if (std::all_of(from + 1, from + RowsPerStatement,
                                [from](const JournalEntry& e) { return sameStamp(e, *from); })) {
                    if (!m_insertSharingStamp)
                        m_insertSharingStamp = std::make_shared<Statement>(*m_db, insertSql(RowsPerStatement, true));
                    bindSharingStamp(*m_insertSharingStamp, from, RowsPerStatement);
                    m_insertSharingStamp->run();
                    continue;
                }
                if (!m_insertGroup)
                    m_insertGroup = std::make_shared<Statement>(*m_db, insertSql(RowsPerStatement));
                bindEntries(*m_insertGroup, from, RowsPerStatement, stamps);
                m_insertGroup->run();
            }
            if (at < count && !m_insertOne)
                m_insertOne = std::make_shared<Statement>(*m_db, insertSql(1));
            for (; at < count; ++at) {
                bindEntries(*m_insertOne, entries.data() + at, 1, stamps);
                m_insertOne->run();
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
    QStringList columns{QStringLiteral("\"Date\""), QStringLiteral("\"Time\""), QStringLiteral("\"Password\"")};
    for (int k = 1; k <= 17; ++k)
        columns << QStringLiteral("\"C%1\"").arg(k);
    Statement st(*m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                            .arg(columns.join(QStringLiteral(", ")), TableSchema::table(TableId::Journal).sqlTable));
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
