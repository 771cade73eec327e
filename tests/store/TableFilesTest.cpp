#include "support/TempDatabase.h"

#include "store/Dataset.h"
#include "store/ReferenceDump.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TablePassword.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace karolix::test {
namespace {

using Kind = StoreError::Kind;

TEST(TableFilesNames, SeventeenFilesInTableOrderWithTheirLetterCase)
{
    const QStringList expected{"kar_firm.db", "kar_clas.db", "kar_main.db", "kar_inp.db",  "kar_res.DB",  "kar_pic1.db",
                               "kar_pic2.db", "kar_pic3.db", "kar_pic4.db", "kar_pic5.db", "kar_pic0.DB", "kar_pic6.DB",
                               "kar_pic7.DB", "kar_pic8.DB", "kar_pic9.DB", "kar_sap.DB",  "kar_out.DB"};
    EXPECT_EQ(TableFiles::fileNames(), expected);
}

TEST(TableFilesCreate, MakesEveryFileAndEachOpensAsItsOwnTable)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("new/sub"); // a directory that does not exist yet
    TableFiles::create(dir, std::nullopt);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), [] {
        QStringList names = TableFiles::fileNames();
        names.sort();
        return names;
    }());
    for (int n = 4; n <= 17; ++n)
        EXPECT_NO_THROW(TableFiles::openTable(dir, n, std::nullopt)) << n;
    ReferenceConnection ref = TableFiles::openReference(dir, std::nullopt);
    EXPECT_TRUE(ref.isOpen());
}

TEST(TableFilesCreate, RefusesADirectoryHoldingAnyTableFileAndWritesNothing)
{
    for (const char* present : {"kar_firm.db", "kar_res.DB", "kar_out.DB"}) {
        QTemporaryDir tmp;
        QFile f(tmp.filePath(QString::fromLatin1(present)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        try {
            TableFiles::create(tmp.path(), std::nullopt);
            ADD_FAILURE() << "created over " << present;
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), Kind::Usage) << present;
            EXPECT_EQ(e.file(), QString::fromLatin1(present));
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(present))) << e.message().toStdString();
        }
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(present)}) << present;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    }
}

TEST(TableFilesCreate, EncryptedFilesOpenOnlyUnderTheirPassword)
{
    QTemporaryDir tmp;
    TableFiles::create(tmp.path(), QStringLiteral("K7ARO1IX2PASSW0"));
    EXPECT_NO_THROW(TableFiles::openReference(tmp.path(), QStringLiteral("K7ARO1IX2PASSW0")));
    EXPECT_NO_THROW(TableFiles::openTable(tmp.path(), 17, QStringLiteral("K7ARO1IX2PASSW0")));
    // Without a password the message says which setting is missing.
    const QString missing = QStringLiteral("table file kar_res.DB is encrypted (or is no table file) and no table "
                                           "password is set; set KAROLIX_TABLE_PASSWORD, or table-password in %1, to "
                                           "the password of the tables")
                                .arg(TablePassword::configFilePath());
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, missing},
        {QString(), missing},
        {QStringLiteral("OTHER"), QStringLiteral("wrong table password, or not a table file: kar_res.DB")},
    };
    for (const auto& [wrong, message] : cases) {
        try {
            TableFiles::openTable(tmp.path(), 5, wrong);
            ADD_FAILURE() << "opened with a wrong password";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), Kind::WrongPassword);
            EXPECT_EQ(e.message(), message);
        }
    }
    // The key must really be used: the bytes of an encrypted file do not carry the SQLite header.
    QFile f(TableFiles::filePath(tmp.path(), 1));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
}

// A broken directory, how it is opened, and the error that must come back.
struct OpenFailure
{
    const char* name;
    std::function<void(const TempDatabase&)> breakIt;
    std::function<void(const QString& dir)> open;
    Kind kind;
    const char* file;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void openReference(const QString& dir)
{
    TableFiles::openReference(dir, std::nullopt, 200);
}

std::function<void(const QString&)> openTable(int number, std::optional<QString> password = std::nullopt)
{
    return [number, password](const QString& dir) { TableFiles::openTable(dir, number, password, 200); };
}

class TableFilesOpen : public ::testing::TestWithParam<OpenFailure>
{
protected:
    TempDatabase m_db;
};

TEST_P(TableFilesOpen, FailsNamingTheFileAndChangesNothing)
{
    const OpenFailure& c = GetParam();
    c.breakIt(m_db);
    const auto before = m_db.files();
    try {
        c.open(m_db.path());
        ADD_FAILURE() << "opened a broken directory";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        EXPECT_EQ(e.file(), QString::fromLatin1(c.file));
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.file))) << e.message().toStdString();
    }
    EXPECT_EQ(m_db.files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Broken, TableFilesOpen,
    ::testing::Values(
        OpenFailure{"MissingDetailOfTheReference", [](const TempDatabase& f) { QFile::remove(f.tablePath(2)); },
                    openReference, Kind::Missing, "kar_clas.db"},
        OpenFailure{"MissingJournal", [](const TempDatabase& f) { QFile::remove(f.tablePath(17)); }, openTable(17),
                    Kind::Missing, "kar_out.DB"},
        OpenFailure{"PasswordGivenForPlainFile", [](const TempDatabase&) {}, openTable(5, QStringLiteral("SECRET")),
                    Kind::WrongPassword, "kar_res.DB"},
        OpenFailure{"GarbageBytes", [](const TempDatabase& f) { writeFile(f.tablePath(16), QByteArray(4096, '\x5a')); },
                    openTable(16), Kind::WrongPassword, "kar_sap.DB"},
        OpenFailure{"ForeignDatabase",
                    [](const TempDatabase& f) {
                        QFile::remove(f.tablePath(3));
                        Database db = Database::open(f.tablePath(3), true);
                        db.exec("CREATE TABLE notes (x TEXT)");
                    },
                    openReference, Kind::Invalid, "kar_main.db"},
        OpenFailure{"ManufacturersFileInPlaceOfClasses",
                    [](const TempDatabase& f) {
                        QFile::remove(f.tablePath(2));
                        QFile::copy(f.tablePath(1), f.tablePath(2));
                    },
                    openReference, Kind::Invalid, "kar_clas.db"},
        OpenFailure{"DetailUnderAnotherPassword",
                    [](const TempDatabase& f) {
                        const TempDatabase other(TempDatabase::Tables, QStringLiteral("OTHER"));
                        QFile::remove(f.tablePath(3));
                        QFile::copy(other.tablePath(3), f.tablePath(3));
                    },
                    openReference, Kind::WrongPassword, "kar_main.db"},
        OpenFailure{"DamagedPages",
                    [](const TempDatabase& f) {
                        QFile file(f.tablePath(5));
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                        const QByteArray header = file.read(100);
                        const int pageSize = (static_cast<uchar>(header[16]) << 8) | static_cast<uchar>(header[17]);
                        ASSERT_GT(file.size(), pageSize);
                        file.seek(pageSize); // everything after the first page
                        file.write(QByteArray(static_cast<int>(file.size()) - pageSize, '\xff'));
                    },
                    openTable(5), Kind::Damaged, "kar_res.DB"},
        OpenFailure{"EmptyFile", [](const TempDatabase& f) { writeFile(f.tablePath(4), {}); }, openTable(4),
                    Kind::Invalid, "kar_inp.db"}),
    [](const ::testing::TestParamInfo<OpenFailure>& info) { return std::string(info.param.name); });

class TableFilesLocked : public ::testing::Test
{
protected:
    TempDatabase m_db;
};

TEST_F(TableFilesLocked, OpeningALockedFileFailsAfterTheBusyTimeoutNamingIt)
{
    for (int number : {2, 16}) {
        Database holder = m_db.rawConnection(number);
        holder.exec("BEGIN EXCLUSIVE");
        const auto before = m_db.files();
        QElapsedTimer timer;
        timer.start();
        try {
            if (number == 2)
                TableFiles::openReference(m_db.path(), std::nullopt, 150);
            else
                TableFiles::openTable(m_db.path(), number, std::nullopt, 150);
            ADD_FAILURE() << "opened a locked file";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), Kind::Locked) << e.message().toStdString();
            EXPECT_EQ(e.file(), TableSchema::table(number).fileName);
            EXPECT_TRUE(e.message().contains(TableSchema::table(number).fileName)) << e.message().toStdString();
        }
        EXPECT_GE(timer.elapsed(), 100); // it waited before giving up
        EXPECT_EQ(m_db.files(), before);
        holder.exec("ROLLBACK");
    }
}

TEST_F(TableFilesLocked, AWriterWaitsForALockToBeReleased)
{
    Database holder = m_db.rawConnection(17);
    // Default busy timeout of several seconds; the journal dataset is opened before the lock is taken.
    Dataset& journal = *m_db.open(17);
    holder.exec("BEGIN EXCLUSIVE");
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.exec("COMMIT");
    });
    QElapsedTimer timer;
    timer.start();
    journal.insert();
    journal.setField("C1", "X");
    journal.post();
    release.join();
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_EQ(journal.recordCount(), 1);
    Statement count(journal.database(), "SELECT count(*) FROM journal");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 1);
}

class ReferenceTransaction : public ::testing::Test
{
protected:
    TempDatabase m_db;
};

TEST_F(ReferenceTransaction, ChangesToTheThreeFilesCommitOrRollBackTogether)
{
    auto insertAll = [](ReferenceConnection& ref) {
        Statement(ref.database(), "INSERT INTO main.manufacturers (Firma) VALUES ('A')").run();
        Statement(ref.database(), "INSERT INTO clas.classes (Kod, Class) VALUES (1, 7)").run();
        Statement(ref.database(), "INSERT INTO codes.codes (Kod, Class, Main) VALUES (1, 7, 'XTA')").run();
    };
    auto counts = [this] {
        ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
        std::vector<qint64> n;
        for (int t = 1; t <= 3; ++t) {
            Statement st(ref.database(),
                         QStringLiteral("SELECT count(*) FROM %1").arg(ReferenceConnection::qualifiedTable(t)));
            st.step();
            n.push_back(st.int64(0));
        }
        return n;
    };
    {
        ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
        WriteTransaction tx(ref.database());
        insertAll(ref);
    } // dropped without commit
    EXPECT_EQ(counts(), (std::vector<qint64>{0, 0, 0}));
    {
        ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
        WriteTransaction tx(ref.database());
        insertAll(ref);
        tx.commit();
    }
    EXPECT_EQ(counts(), (std::vector<qint64>{1, 1, 1}));
}

// Codes come back by Kod, then Class, then the order they were written in, a blank Kod or Class before every
// number, however they lie in the file: the walk meets them in that order.
TEST_F(ReferenceTransaction, CodesAreReadByKodClassAndTheOrderWritten)
{
    {
        ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
        const char* rows[] = {
            "(2, 7, 'B1')",  "(1, 56, 'A3')", "(2, NULL, 'B0')", "(1, 7, 'A1')", "(NULL, 7, 'N1')",
            "(-5, 7, 'M1')", "(1, 56, 'A4')", "(1, 7, 'A2')",    "(2, 7, 'B2')",
        };
        for (const char* row : rows)
            Statement(ref.database(), QStringLiteral("INSERT INTO codes.codes (Kod, Class, Main) VALUES %1").arg(row))
                .run();
    }
    ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
    QStringList read;
    for (const ReferenceSet::CodeRow& code : ReferenceDump::read(ref).codes)
        read << code.main;
    EXPECT_EQ(read, QStringList({"N1", "M1", "A1", "A2", "A3", "A4", "B0", "B1", "B2"}));
    QStringList eachFile;
    for (const ReferenceSet::CodeRow& code : ReferenceDump::readEachFile(m_db.path(), std::nullopt).codes)
        eachFile << code.main;
    EXPECT_EQ(eachFile, read);
}

// The texts of a large codes file are turned into strings block by block beside the reading, and a file this large
// is read in two halves by rowid, one through another connection: every row comes back whole and in its place,
// across the blocks and the halves (with rowids missing where rows were deleted), NULL texts as null strings and
// others as written.
TEST_F(ReferenceTransaction, ALargeCodesFileIsReadWholeAcrossItsBlocks)
{
    ReferenceData written;
    for (qint32 kod = 1; kod <= 700; ++kod) {
        written.manufacturers.emplace_back(kod, QStringLiteral("Maker %1").arg(kod));
        written.classes.push_back({kod, 7});
    }
    // Written in descending Kod, so that reading must sort; texts of every length, Cyrillic and beyond the BMP.
    for (int i = 0; i < 9100; ++i) {
        const qint32 kod = 700 - i % 700;
        const QString memo =
            i % 5 == 0 ? QString() : QStringLiteral("NРоссия %1\nC😀%2").arg(i).arg(QString(i % 300, u'x'));
        written.codes.push_back(
            {kod, i % 3 ? std::optional<qint32>(7) : std::nullopt, QStringLiteral("C%1").arg(i), memo});
    }
    {
        ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
        ReferenceDump::replace(ref, written);
        Statement(ref.database(),
                  QStringLiteral("INSERT INTO codes.codes (Kod, Class, Main, Memo) VALUES (1, 7, NULL, NULL)"))
            .run();
        Statement(ref.database(),
                  QStringLiteral(
                      "DELETE FROM codes.codes WHERE CAST(substr(Main, 2) AS INTEGER) BETWEEN 2000 AND 2599"))
            .run();
    }
    std::vector<ReferenceSet::CodeRow> expected;
    for (const ReferenceSet::CodeRow& code : written.codes) {
        const int i = code.main.mid(1).toInt();
        if (i < 2000 || i > 2599)
            expected.push_back(code);
    }
    expected.push_back({1, 7, QString(), QString()});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return x.kod != y.kod ? x.kod < y.kod : x.mask < y.mask; });
    ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
    for (const ReferenceData& read :
         {ReferenceDump::read(ref), ReferenceDump::readEachFile(m_db.path(), std::nullopt)}) {
        ASSERT_EQ(read.codes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read.codes[i].kod, expected[i].kod);
            EXPECT_EQ(read.codes[i].mask, expected[i].mask);
            EXPECT_EQ(read.codes[i].main, expected[i].main);
            EXPECT_EQ(read.codes[i].memo, expected[i].memo);
            EXPECT_EQ(read.codes[i].main.isNull(), expected[i].main.isNull());
        }
    }
}

TEST_F(ReferenceTransaction, AReplaceThatMeetsAFullDiskKeepsNothingAndNamesTheDirectory)
{
    ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
    ReferenceData before;
    before.manufacturers = {{1, QStringLiteral("AvtoVAZ")}};
    before.classes = {{1, 7}};
    before.codes = {{1, 7, QStringLiteral("XTA"), QStringLiteral("NRussia")}};
    ReferenceDump::replace(ref, before);

    ReferenceData large;
    for (qint32 kod = 1; kod <= 2000; ++kod) {
        large.manufacturers.emplace_back(kod, QStringLiteral("Manufacturer %1").arg(kod));
        large.codes.push_back({kod, 7, QStringLiteral("Z%1").arg(kod), QStringLiteral("NNation of %1").arg(kod)});
    }
    // The codes file may not grow: as on a disk that is full.
    Statement pages(ref.database(), "PRAGMA codes.page_count");
    ASSERT_TRUE(pages.step());
    Statement(ref.database(), QStringLiteral("PRAGMA codes.max_page_count = %1").arg(pages.int64(0))).step();
    try {
        ReferenceDump::replace(ref, large);
        ADD_FAILURE() << "the replace passed a full disk";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), Kind::Io);
        EXPECT_EQ(e.message(), QStringLiteral("disk full while writing table files in %1 (kar_firm.db, kar_clas.db, "
                                              "kar_main.db); free some space there and try again")
                                   .arg(QDir::toNativeSeparators(m_db.path())));
    }
    EXPECT_EQ(ReferenceDump::read(ref), before);
}

TEST_F(ReferenceTransaction, AWriteInsideAnotherFallsAloneButIsKeptOnlyWithTheWhole)
{
    ReferenceConnection ref = TableFiles::openReference(m_db.path(), std::nullopt);
    Database& db = ref.database();
    auto add = [&db](const char* firma) {
        Statement(db, "INSERT INTO main.manufacturers (Firma) VALUES (?)").bind(1, firma).run();
    };
    auto firms = [&db] {
        QStringList names;
        Statement st(db, "SELECT Firma FROM main.manufacturers ORDER BY Kod");
        while (st.step())
            names << st.text(0);
        return names;
    };
    {
        WriteTransaction outer(db);
        EXPECT_TRUE(outer.isOutermost());
        add("kept");
        {
            WriteTransaction inner(db);
            EXPECT_FALSE(inner.isOutermost());
            add("dropped");
        }
        {
            WriteTransaction inner(db);
            add("released");
            inner.commit();
        }
        EXPECT_TRUE(db.inTransaction());
        outer.commit();
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(firms(), (QStringList{"kept", "released"}));
    {
        WriteTransaction outer(db);
        {
            WriteTransaction inner(db);
            add("lost with the whole");
            inner.commit();
        }
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(firms(), (QStringList{"kept", "released"}));
}

} // namespace
} // namespace karolix::test
