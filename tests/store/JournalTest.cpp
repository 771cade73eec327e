#include "support/TempDatabase.h"

#include "store/Journal.h"
#include "store/TableFiles.h"

#include "store/StoreError.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace karolix::test {
namespace {

class JournalTest : public ::testing::Test
{
protected:
    qint64 committedRows() const
    {
        Database db = TableFiles::openTable(m_db.path(), 17, std::nullopt);
        Statement st(db, "SELECT count(*) FROM journal");
        st.step();
        return st.int64(0);
    }

    TempDatabase m_db;
};

TEST_F(JournalTest, EntriesComeBackInOrderWithEmptyCellsEmpty)
{
    Journal journal = Journal::open(m_db.path(), std::nullopt);
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 5, 7));
    journal.append(JournalEntry::startMark("", when));
    journal.append(JournalEntry::lookup(QStringList{"X", "T", "A", "2"}, "op", when));
    journal.append(JournalEntry::lookup(QString("XTA21099043456789").split("", Qt::SkipEmptyParts), "", when));
    journal.append(JournalEntry::endMark("", when));
    const std::vector<JournalEntry> entries = journal.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], JournalEntry::startMark("", when));
    EXPECT_EQ(entries[0].cells[4], "N");
    EXPECT_EQ(entries[0].cells[5], "");
    EXPECT_EQ(entries[1].date, "2026-12-16");
    EXPECT_EQ(entries[1].time, "09:05:07");
    EXPECT_EQ(entries[1].password, "op");
    EXPECT_EQ(entries[1].cells[3], "2");
    EXPECT_EQ(entries[1].cells[16], "");
    EXPECT_EQ(entries[2].cells[16], "9");
    EXPECT_EQ(entries[3].cells[2], "D");
}

// A group is written by one statement that reads its entries as rows, handing a stamp shared by neighbours over
// once; every size, stamped alike or with one entry apart, keeps each entry whole, in order, and returns the key of
// the last one.
TEST_F(JournalTest, GroupsOfEverySizeComeBackWholeAndInOrder)
{
    Journal journal = Journal::open(m_db.path(), std::nullopt);
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 5, 7));
    enum class Stamps
    {
        EachItsOwn,
        Alike,
        OnePasswordApart,
        OneWithoutPassword,
        OneSecondLater,
        OneDayLater
    };
    std::vector<JournalEntry> written;
    qint64 lastKey = 0;
    for (const int size : {1, 31, 32, 33, 64, 70}) {
        for (const Stamps stamps : {Stamps::EachItsOwn, Stamps::Alike, Stamps::OnePasswordApart,
                                    Stamps::OneWithoutPassword, Stamps::OneSecondLater, Stamps::OneDayLater}) {
            std::vector<JournalEntry> group;
            for (int i = 0; i < size; ++i) {
                const QString vin =
                    QStringLiteral("XTA%1").arg(written.size() + group.size(), 14, 10, QLatin1Char('0'));
                QDateTime at = when;
                QString password = QStringLiteral("op");
                const bool apart = i == size / 2;
                if (stamps == Stamps::EachItsOwn) {
                    at = when.addSecs(i);
                    password = QString::number(i % 3);
                } else if (apart && stamps == Stamps::OnePasswordApart) {
                    password = QStringLiteral("other");
                } else if (apart && stamps == Stamps::OneWithoutPassword) {
                    password.clear();
                } else if (apart && stamps == Stamps::OneSecondLater) {
                    at = when.addSecs(1);
                } else if (apart && stamps == Stamps::OneDayLater) {
                    at = when.addDays(1);
                }
                group.push_back(JournalEntry::lookup(vin.split(QString(), Qt::SkipEmptyParts), password, at));
            }
            lastKey = journal.append(group);
            written.insert(written.end(), group.begin(), group.end());
            EXPECT_EQ(lastKey, qint64(written.size())) << size << " " << int(stamps);
        }
    }
    const std::vector<JournalEntry> read = journal.entries();
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], written[i]) << i;
}

// The desktop program's data module journals on the connection its journal grid reads; a second journal on that
// connection (the module opened again) appends just as well, and the grid's connection reads what both wrote.
TEST_F(JournalTest, TwoJournalsOnOneConnectionBothAppend)
{
    auto db = std::make_shared<Database>(TableFiles::openTable(m_db.path(), 17, std::nullopt));
    Journal first(db);
    Journal second(db);
    const QDateTime when(QDate(2026, 12, 17), QTime(7, 30, 0));
    const JournalEntry a = JournalEntry::lookup(QStringList{"X", "T", "A"}, "", when);
    const JournalEntry b = JournalEntry::lookup(QStringList{"Ж", "9"}, "op", when);
    EXPECT_EQ(first.append(a), 1);
    EXPECT_EQ(second.append(b), 2);
    EXPECT_EQ(first.append(std::vector<JournalEntry>{b, a}), 4);
    EXPECT_EQ(second.entries(), (std::vector<JournalEntry>{a, b, b, a}));
}

TEST(JournalEntryTest, EachEntryCarriesItsOwnMoment)
{
    // Stamps are formatted once a second; a new second, or the same second of another day, must show.
    struct Moment
    {
        QDateTime when;
        const char* date;
        const char* time;
    };
    const Moment moments[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)), "2026-12-16", "09:05:07"},
        {QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7, 900)), "2026-12-16", "09:05:07"},
        {QDateTime(QDate(2026, 12, 16), QTime(9, 5, 8)), "2026-12-16", "09:05:08"},
        {QDateTime(QDate(2026, 12, 17), QTime(9, 5, 8)), "2026-12-17", "09:05:08"},
        {QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)), "2026-12-16", "09:05:07"},
    };
    for (const Moment& m : moments) {
        const JournalEntry entry = JournalEntry::lookup(QStringList{"X"}, "", m.when);
        EXPECT_EQ(entry.date, m.date);
        EXPECT_EQ(entry.time, m.time);
    }
}

TEST_F(JournalTest, ABatchCommitsInGroupsAndTheRestOnFlush)
{
    Journal journal = Journal::open(m_db.path(), std::nullopt);
    constexpr int group = JournalBatch::GroupSize;
    constexpr int added = 2 * group + group / 2;
    {
        JournalBatch batch(journal);
        for (int i = 0; i < added; ++i)
            batch.add(JournalEntry::lookup({QString::number(i % 10)}, ""));
        EXPECT_EQ(committedRows(), 2 * group); // another connection sees the finished groups
        EXPECT_EQ(batch.pending(), group / 2);
        batch.flush();
        EXPECT_EQ(committedRows(), added);

        batch.add(JournalEntry::lookup({"A"}, ""));
        QThread::msleep(JournalBatch::GroupMs + 100);
        batch.add(JournalEntry::lookup({"B"}, "")); // a second later the waiting group goes out
        EXPECT_EQ(committedRows(), added + 2);
        batch.add(JournalEntry::lookup({"C"}, ""));
    } // and what is left, at the end
    EXPECT_EQ(committedRows(), added + 3);
}

TEST_F(JournalTest, TwoProgramsAppendingAtOnceLoseNoEntry)
{
    constexpr int PerProcess = 300;
    std::vector<pid_t> children;
    for (const char* who : {"A", "B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            try {
                Journal journal = Journal::open(m_db.path(), std::nullopt);
                for (int i = 0; i < PerProcess; ++i) {
                    const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
                    journal.append(
                        JournalEntry::lookup({n.mid(0, 1), n.mid(1, 1), n.mid(2, 1)}, QString::fromLatin1(who)));
                }
            } catch (const StoreError& e) {
                fprintf(stderr, "appender %s: %s\n", who, qPrintable(e.message()));
                status = 1;
            } catch (...) {
                status = 2;
            }
            _exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::map<QString, std::vector<int>> seen;
    for (const JournalEntry& e : Journal::open(m_db.path(), std::nullopt).entries())
        seen[e.password].push_back((e.cells[0] + e.cells[1] + e.cells[2]).toInt());
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [who, numbers] : seen) {
        ASSERT_EQ(numbers.size(), static_cast<size_t>(PerProcess)) << who.toStdString();
        for (int i = 0; i < PerProcess; ++i)
            EXPECT_EQ(numbers[static_cast<size_t>(i)], i) << who.toStdString();
    }
}

} // namespace
} // namespace karolix::test
