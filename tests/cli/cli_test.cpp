// Runs the built karolix-cli and checks its exact output and exit status.

#include "store/Sqlite.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("db"));
        QDir().mkpath(m_db);
    }

    CliRun cli(const QStringList& args, const QByteArray& input = {}, const QMap<QString, QString>& env = {},
               const QString& program = QStringLiteral(KAROLIX_CLI))
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
        environment.remove(QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        for (auto it = env.begin(); it != env.end(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(program, QStringList{QStringLiteral("--data"), m_db} + args);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    void initWith(const QByteArray& dump)
    {
        ASSERT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
        const CliRun imported = cli({QStringLiteral("import"), writeFile(QStringLiteral("dump.json"), dump)});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    }

    QByteArray exported()
    {
        const QString dir = m_dir.filePath(QStringLiteral("export"));
        EXPECT_EQ(cli({QStringLiteral("export"), dir}).status, 0);
        QFile file(QDir(dir).filePath(QStringLiteral("reference.json")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    QTemporaryDir m_dir;
    QString m_db;
};

// One manufacturer keyed by its WMI, with a model class, a check-digit class and a model-year class.
const QByteArray kDump = R"({
  "format": "karolix-reference",
  "version": 1,
  "manufacturers": [
    {"kod":1,"firma":"AvtoVAZ"},
    {"kod":2,"firma":"Honda"}
  ],
  "classes": [
    {"kod":1,"class":7},
    {"kod":1,"class":120},
    {"kod":2,"class":7},
    {"kod":2,"class":256},
    {"kod":2,"class":512}
  ],
  "codes": [
    {"kod":1,"class":7,"main":"XTA","memo":"NРоссия\nFАвтоВАЗ"},
    {"kod":1,"class":120,"main":"2109","memo":"MВАЗ-2109\nBхэтчбек\n112"},
    {"kod":2,"class":7,"main":"1HG","memo":"NUSA\nFHonda of America"},
    {"kod":2,"class":256,"main":"ZHECK","memo":""},
    {"kod":2,"class":512,"main":"YEAR","memo":""}
  ]
}
)";

TEST_F(CliTest, InitCreatesTheSeventeenFilesAndRefusesASecondTime)
{
    const CliRun first = cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")});
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    QStringList files = QDir(m_db).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              (QStringList{"header.jpg", "kar_clas.db", "kar_firm.db", "kar_inp.db", "kar_main.db", "kar_out.DB",
                           "kar_pic0.DB", "kar_pic1.db", "kar_pic2.db", "kar_pic3.db", "kar_pic4.db", "kar_pic5.db",
                           "kar_pic6.DB", "kar_pic7.DB", "kar_pic8.DB", "kar_pic9.DB", "kar_res.DB", "kar_sap.DB"}));
    const CliRun second = cli({QStringLiteral("init")});
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(second.out.isEmpty());
    EXPECT_TRUE(second.err.startsWith(QStringLiteral("karolix-cli: "))) << second.err.toStdString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What a directory made by init holds: the header picture the desktop program shows, and the bundled set asked
// for (the world set when none is named).
struct InitCase
{
    const char* name;
    QStringList options;
    const char* imported; // the last line init prints
    const char* firma;    // the manufacturer identify names for the VIN, empty when it names none
    const char* vin;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const InitCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliInitTest : public CliTest, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(CliInitTest, LaysInTheHeaderAndImportsTheChosenSet)
{
    const InitCase& c = GetParam();
    const CliRun run = cli(QStringList{QStringLiteral("init")} + c.options);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString db = QDir(m_db).absolutePath();
    QString expected =
        QStringLiteral("Created the seventeen table files in %1\nLaid in the header picture %1/header.jpg\n").arg(db);
    if (*c.imported)
        expected += QString::fromUtf8(c.imported) + QLatin1Char('\n');
    EXPECT_EQ(run.out.toStdString(), expected.toStdString());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(fileBytes(QDir(m_db).filePath(QStringLiteral("header.jpg"))),
              fileBytes(QStringLiteral(KAROLIX_SOURCE_DIR "/data/sample/header.jpg")));

    const CliRun identified = cli({QStringLiteral("identify"), QString::fromLatin1(c.vin)});
    EXPECT_EQ(identified.status, *c.firma ? 0 : 1) << identified.err.toStdString();
    if (*c.firma) {
        EXPECT_TRUE(
            identified.out.startsWith(QStringLiteral("%1: %2\n").arg(QLatin1String(c.vin), QString::fromUtf8(c.firma))))
            << identified.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Init, CliInitTest,
    ::testing::Values(
        InitCase{"WorldByDefault",
                 {},
                 "Imported the world reference set: 13447 manufacturers, 37091 classes and 62666 codes, with 4 "
                 "pictures",
                 "AvtoVAZ",
                 "XTA21099043456789"},
        InitCase{"Sample",
                 {"--reference", "sample"},
                 "Imported the sample reference set: 4 manufacturers, 18 classes and 51 codes",
                 "АвтоВАЗ",
                 "XTA21099043456789"},
        InitCase{"None", {"--reference", "none"}, "", "", "XTA21099043456789"}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, InitLeavesAnOperatorsOwnHeaderPictureAlone)
{
    writeFile(QStringLiteral("db/header.jpg"), "the operator's own picture");
    const CliRun run = cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(),
              QStringLiteral("Created the seventeen table files in %1\n").arg(QDir(m_db).absolutePath()).toStdString());
    EXPECT_EQ(fileBytes(QDir(m_db).filePath(QStringLiteral("header.jpg"))), "the operator's own picture");
}

TEST_F(CliTest, InitRefusedForItsArgumentsLeavesTheDirectoryEmpty)
{
    for (const QStringList& args : {QStringList{"init", "--reference", "moon"}, QStringList{"init", "--reference"},
                                    QStringList{"init", "world"}}) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(QDir(m_db).isEmpty()) << args.join(u' ').toStdString();
    }
    EXPECT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("moon")}).err.toStdString(),
              "karolix-cli: unknown reference set moon: use world, sample or none\n");
    EXPECT_EQ(cli({QStringLiteral("init"), QStringLiteral("world")}).err.toStdString(),
              "karolix-cli: usage: karolix-cli [--data DIR] init [--reference world|sample|none]\n");
}

TEST_F(CliTest, ExportGivesBackWhatWasImported)
{
    initWith(kDump);
    const QByteArray once = exported();
    EXPECT_TRUE(once.contains(R"({"kod": 1, "class": 120, "main": "2109", "memo": "MВАЗ-2109\nBхэтчбек\n112"})"))
        << once.toStdString();
    // A second round through import and export changes nothing, byte for byte.
    const CliRun again = cli({QStringLiteral("import"), m_dir.filePath(QStringLiteral("export"))});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(exported(), once);
}

struct BadDump
{
    const char* name;
    QByteArray json;
    const char* message; // a part of the error
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadDump& c, std::ostream* os)
{
    *os << c.name;
}

class CliBadDumpTest : public CliTest, public ::testing::WithParamInterface<BadDump>
{
};

TEST_P(CliBadDumpTest, ChangesNothingAndNamesTheEntry)
{
    initWith(kDump);
    const QByteArray before = exported();
    const CliRun run = cli({QStringLiteral("import"), writeFile(QStringLiteral("bad.json"), GetParam().json)});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("bad.json"))) << run.err.toStdString();
    EXPECT_EQ(exported(), before);
}

const QByteArray kHead = R"({"format":"karolix-reference","version":1,)";

INSTANTIATE_TEST_SUITE_P(
    Dumps, CliBadDumpTest,
    ::testing::Values(
        BadDump{"NotJson", "{\"format\":", "is not valid JSON"},
        BadDump{"WrongFormat", R"({"format":"other","version":1,"manufacturers":[],"classes":[],"codes":[]})",
                "is not a reference dump"},
        BadDump{"WrongVersion",
                R"({"format":"karolix-reference","version":7,"manufacturers":[],"classes":[],"codes":[]})",
                "dump version"},
        BadDump{"NoCodes", kHead + R"("manufacturers":[],"classes":[]})", "has no array \"codes\""},
        BadDump{"RepeatedKod", kHead + R"("manufacturers":[{"kod":1,"firma":"A"},{"kod":1,"firma":"B"}],
                "classes":[],"codes":[]})",
                "manufacturers[1] repeats kod 1"},
        BadDump{"LongFirma", kHead + R"("manufacturers":[{"kod":1,"firma":"ABCDEFGHIJKLMNOPQRSTU"}],
                "classes":[],"codes":[]})",
                "manufacturers[0] has a \"firma\" longer than 20 characters"},
        BadDump{"ClassOfNoManufacturer", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":7},{"kod":9,"class":7}],"codes":[]})",
                "classes[1] names kod 9, which no manufacturer has"},
        BadDump{"FractionalMask", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":7.5}],"codes":[]})",
                "classes[0] has a \"class\" that is not a whole"},
        BadDump{"CodeWithoutMain", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":7}],"codes":[{"kod":1,"class":7,"memo":""}]})",
                "codes[0] has no text \"main\""},
        // A code of no manufacturer could never be deleted by the cascade that removes a manufacturer's codes.
        BadDump{"CodeOfNoManufacturer", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":7}],
                "codes":[{"kod":1,"class":7,"main":"X","memo":""},{"kod":5,"class":7,"main":"X","memo":""}]})",
                "codes[1] names kod 5, which no manufacturer has"},
        BadDump{"NegativeMask", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":-1}],"codes":[]})",
                "classes[0] has a \"class\" of -1; a class mask is null or 0 to 131071"},
        BadDump{"MaskOver17Bits", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],
                "classes":[{"kod":1,"class":7}],"codes":[{"kod":1,"class":131072,"main":"X","memo":""}]})",
                "codes[0] has a \"class\" of 131072; a class mask is null or 0 to 131071"},
        BadDump{"LoneHighSurrogate", kHead + R"("manufacturers":[{"kod":1,"firma":"A\ud83dB"}],
                "classes":[],"codes":[]})",
                "manufacturers[0] has a \"firma\" with a lone UTF-16 surrogate (\\ud83d)"},
        BadDump{"LoneLowSurrogate", kHead + R"("manufacturers":[{"kod":1,"firma":"A"}],"classes":[],
                "codes":[{"kod":1,"class":null,"main":"X","memo":"\ude00"}]})",
                "codes[0] has a \"memo\" with a lone UTF-16 surrogate (\\ude00)"},
        BadDump{"RawTabInMemo",
                kHead
                    + "\"manufacturers\":[{\"kod\":1,\"firma\":\"A\"}],\"classes\":[],"
                      "\"codes\":[{\"kod\":1,\"class\":null,\"main\":\"X\",\"memo\":\"\"},"
                      "{\"kod\":1,\"class\":null,\"main\":\"Y\",\"memo\":\"a\tb\"}]}",
                "codes[1] holds a raw control character (U+0009) in a string"},
        BadDump{"RawEscapeInFirma",
                kHead
                    + "\"manufacturers\":[{\"kod\":1,\"firma\":\"A\x1b[2J\"}],"
                      "\"classes\":[],\"codes\":[]}",
                "manufacturers[0] holds a raw control character (U+001b) in a string"}),
    [](const ::testing::TestParamInfo<BadDump>& info) { return std::string(info.param.name); });

// A dump of `count` manufacturers, each with a class and a code: some kilobytes.
QByteArray largeDump(int count)
{
    QByteArray firms, classes, codes;
    for (int kod = 1; kod <= count; ++kod) {
        const QByteArray k = QByteArray::number(kod);
        const QByteArray sep = kod == 1 ? "" : ",";
        firms += sep + R"({"kod":)" + k + R"(,"firma":"Manufacturer )" + k + R"("})";
        classes += sep + R"({"kod":)" + k + R"(,"class":7})";
        codes += sep + R"({"kod":)" + k + R"(,"class":7,"main":"Z)" + k + R"(","memo":"NNation of )" + k + R"("})";
    }
    return kHead + R"("manufacturers":[)" + firms + R"(],"classes":[)" + classes + R"(],"codes":[)" + codes + "]}";
}

// Runs karolix-cli with files limited to `blocks` blocks of the shell's ulimit -f, so writes beyond that fail
// as on a full disk (the signal that would end the process instead is ignored).
CliRun cliWithFileLimit(const QString& db, int blocks, const QStringList& args, const QString& configHome)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                              QStringLiteral(KAROLIX_CLI), QStringLiteral("--data"), db}
                      + args);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

TEST_F(CliTest, ExportToAFullDiskFailsAndKeepsTheOldFile)
{
    initWith(largeDump(300));
    const QString out = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString file = QDir(out).filePath(QStringLiteral("reference.json"));
    writeFile(QStringLiteral("out/reference.json"), "the export before\n");

    const CliRun run = cliWithFileLimit(m_db, 8, {QStringLiteral("export"), out}, m_dir.filePath("config"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("karolix-cli: cannot write %1: ").arg(file)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(QStringLiteral("; free some space or choose another place and try again\n")))
        << run.err.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the export before\n");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("reference.json")});
}

TEST_F(CliTest, OutputLostToAFullDiskIsAnError)
{
    initWith(kDump);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(KAROLIX_CLI),
                  {QStringLiteral("--data"), m_db, QStringLiteral("identify"), QStringLiteral("XTA21099043456789")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).toStdString(),
              "karolix-cli: cannot write the standard output (No space left on device); nothing more was written\n");
}

TEST_F(CliTest, ImportRefusesWhatIsNoRegularFileOrOver1GiB)
{
    initWith(kDump);
    const QByteArray before = exported();

    const QString fifo = m_dir.filePath(QStringLiteral("fifo.json"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = m_dir.filePath(QStringLiteral("huge.json"));
    {
        // Sparse: no disk space is taken.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize((qint64(1) << 30) + 1));
    }
    const QString dirWithDir = m_dir.filePath(QStringLiteral("odd"));
    QDir().mkpath(dirWithDir + QStringLiteral("/reference.json"));

    const struct
    {
        QString path;
        QString shown;
        const char* message;
    } cases[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero"),
         "is not a regular file; give a directory holding reference.json, or a .json file"},
        {fifo, fifo, "is not a regular file; give a directory holding reference.json, or a .json file"},
        {dirWithDir, dirWithDir + QStringLiteral("/reference.json"),
         "is not a regular file; give a directory holding reference.json, or a .json file"},
        {huge, huge,
         "has 1073741825 bytes; a reference dump is at most 1 GiB (1073741824 bytes), check that this is the right "
         "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CliRun run = cli({QStringLiteral("import"), c.path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, QStringLiteral("karolix-cli: %1 %2\n").arg(c.shown, QLatin1String(c.message)));
    }
    EXPECT_EQ(exported(), before);
}

TEST_F(CliTest, EdgeValuesComeBackAsTheyWent)
{
    // The widest and narrowest masks, a surrogate pair and escaped control characters are all fine.
    const QByteArray dump = R"({
  "format": "karolix-reference",
  "version": 1,
  "manufacturers": [
    {"kod": 1, "firma": "A\u0000B\ud83d\ude00"}
  ],
  "classes": [
    {"kod": 1, "class": null},
    {"kod": 1, "class": 0},
    {"kod": 1, "class": 131071}
  ],
  "codes": [
    {"kod": 1, "class": 131071, "main": "X\tY", "memo": "a\u001bb\nc"}
  ]
}
)";
    initWith(dump);
    // The pair is written back as the character it stands for; the export is of the version that carries the
    // picture tables, here empty.
    EXPECT_EQ(QString::fromUtf8(exported()).toStdString(),
              QString::fromUtf8(dump)
                  .replace(QStringLiteral("\\ud83d\\ude00"), QStringLiteral("😀"))
                  .replace(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": 2"))
                  .replace(QStringLiteral("  ]\n}\n"), QStringLiteral("  ],\n  \"pictures\": []\n}\n"))
                  .toStdString());
}

// The five kinds a picture table may hold, each with bytes that a text conversion would spoil (NUL, CR LF, 0x1a,
// bytes above 0x7f); the kind is in the first bytes only, the rest is not decoded by import or export.
struct PictureFixture
{
    const char* table;
    int number;
    const char* listed; // the file name the dump gives it
    QByteArray bytes;
    const char* exported; // the file name export gives it
};

const std::vector<PictureFixture>& pictureFixtures()
{
    static const std::vector<PictureFixture> fixtures = {
        {"Pic0", 0, "pictures/empty", QByteArray(), "pictures/Pic0-0.jpg"},
        {"Pic1", 12, "pictures/vin.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\r\n\xff", 13), "pictures/Pic1-12.png"},
        {"Pic3", 7, "pictures/plate.bmp", QByteArray("BM\0\x1a\r\n\xfe", 7), "pictures/Pic3-7.bmp"},
        {"Pic4", -2147483647 - 1, "pictures/engine.jpeg", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10),
         "pictures/Pic4--2147483648.jpg"},
        {"Pic9", 2147483647, "pictures/page", QByteArray("{\\rtf1\\ansi \\'e0\r\n}"), "pictures/Pic9-2147483647.rtf"},
    };
    return fixtures;
}

// kDump as a dump of the version with pictures, listing `listing` (JSON array text).
QByteArray withListing(const QByteArray& listing)
{
    QByteArray dump = kDump;
    dump.replace("\"version\": 1", "\"version\": 2");
    dump.replace("  ]\n}\n", "  ],\n  \"pictures\": " + listing + "\n}\n");
    return dump;
}

QByteArray fixtureListing()
{
    QByteArrayList entries;
    for (const PictureFixture& f : pictureFixtures())
        entries << QStringLiteral("{\"table\": \"%1\", \"number\": %2, \"file\": \"%3\"}")
                       .arg(QLatin1String(f.table))
                       .arg(f.number)
                       .arg(QLatin1String(f.listed))
                       .toUtf8();
    return "[" + entries.join(", ") + "]";
}

class CliPictureDumpTest : public CliTest
{
protected:
    // A dump directory `name` holding reference.json and the fixture pictures under their listed names.
    QString writeFixtureDump(const QString& name)
    {
        const QDir dir(m_dir.filePath(name));
        dir.mkpath(QStringLiteral("pictures"));
        writeFile(name + QStringLiteral("/reference.json"), withListing(fixtureListing()));
        for (const PictureFixture& f : pictureFixtures())
            writeFile(name + QLatin1Char('/') + QLatin1String(f.listed), f.bytes);
        return dir.path();
    }

    QString exportTo(const QString& name, const QString& db)
    {
        const QString dir = m_dir.filePath(name);
        const CliRun run = cliOn(db, {QStringLiteral("export"), dir});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return dir;
    }

    CliRun cliOn(const QString& db, const QStringList& args)
    {
        const QString saved = m_db;
        m_db = db;
        const CliRun run = cli(args);
        m_db = saved;
        return run;
    }

    // Every file below dir by its path relative to it, with its bytes.
    static QMap<QString, QByteArray> filesBelow(const QString& dir)
    {
        QMap<QString, QByteArray> files;
        const QDir root(dir);
        for (const QString& name : root.entryList(QDir::Files))
            files.insert(name, fileBytes(root.filePath(name)));
        const QDir pictures(root.filePath(QStringLiteral("pictures")));
        for (const QString& name : pictures.entryList(QDir::Files))
            files.insert(QStringLiteral("pictures/") + name, fileBytes(pictures.filePath(name)));
        return files;
    }
};

TEST_F(CliPictureDumpTest, PicturesGoOutAndComeBackByteForByte)
{
    ASSERT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
    const CliRun imported = cli({QStringLiteral("import"), writeFixtureDump(QStringLiteral("in"))});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out.toStdString(), "Imported 2 manufacturers, 5 classes, 5 codes and 5 pictures\n");

    const QMap<QString, QByteArray> once = filesBelow(exportTo(QStringLiteral("out1"), m_db));
    ASSERT_EQ(once.size(), 1 + static_cast<qsizetype>(pictureFixtures().size()))
        << once.keys().join(u' ').toStdString();
    const QString json = QString::fromUtf8(once.value(QStringLiteral("reference.json")));
    for (const PictureFixture& f : pictureFixtures()) {
        SCOPED_TRACE(f.exported);
        // Named by table, number and kind, and listed by that name.
        ASSERT_TRUE(once.contains(QLatin1String(f.exported)));
        EXPECT_EQ(once.value(QLatin1String(f.exported)), f.bytes);
        EXPECT_TRUE(json.contains(QStringLiteral("{\"table\": \"%1\", \"number\": %2, \"file\": \"%3\"}")
                                      .arg(QLatin1String(f.table))
                                      .arg(f.number)
                                      .arg(QLatin1String(f.exported))))
            << json.toStdString();
    }
    EXPECT_TRUE(json.contains(QStringLiteral("\"version\": 2,")));

    // Into a fresh directory and out again: the same files, byte for byte.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh"));
    ASSERT_EQ(cliOn(fresh, {QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
    const CliRun again = cliOn(fresh, {QStringLiteral("import"), m_dir.filePath(QStringLiteral("out1"))});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(filesBelow(exportTo(QStringLiteral("out2"), fresh)), once);
}

TEST_F(CliPictureDumpTest, AFirstVersionDumpStillImportsAndLeavesThePicturesAlone)
{
    ASSERT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
    ASSERT_EQ(cli({QStringLiteral("import"), writeFixtureDump(QStringLiteral("in"))}).status, 0);
    QMap<QString, QByteArray> before = filesBelow(exportTo(QStringLiteral("before"), m_db));

    QByteArray v1 = kDump;
    v1.replace("\"firma\":\"Honda\"", "\"firma\":\"Honda Motor\"");
    const CliRun run = cli({QStringLiteral("import"), writeFile(QStringLiteral("v1.json"), v1)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), "Imported 2 manufacturers, 5 classes and 5 codes; the dump carries no pictures, "
                                     "so the picture tables were left as they were\n");

    QMap<QString, QByteArray> after = filesBelow(exportTo(QStringLiteral("after"), m_db));
    EXPECT_TRUE(after.value(QStringLiteral("reference.json")).contains(R"({"kod": 2, "firma": "Honda Motor"})"));
    after.remove(QStringLiteral("reference.json"));
    before.remove(QStringLiteral("reference.json"));
    EXPECT_EQ(after, before);
}

TEST_F(CliPictureDumpTest, ExportOfPicturesToAFullDiskFailsNamingThePicture)
{
    ASSERT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
    const QString in = m_dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in + QStringLiteral("/pictures"));
    writeFile(QStringLiteral("in/reference.json"),
              withListing(R"([{"table": "Pic1", "number": 1, "file": "pictures/big.png"}])"));
    writeFile(QStringLiteral("in/pictures/big.png"), "\x89PNG\r\n\x1a\n" + QByteArray(64 * 1024, 'x'));
    ASSERT_EQ(cli({QStringLiteral("import"), in}).status, 0);

    const QString out = m_dir.filePath(QStringLiteral("out"));
    const CliRun run = cliWithFileLimit(m_db, 8, {QStringLiteral("export"), out}, m_dir.filePath("config"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("karolix-cli: cannot write %1/pictures/Pic1-1.png: ").arg(out)))
        << run.err.toStdString();
    // No listing was written that names a file not whole.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/reference.json")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/pictures/Pic1-1.png")));
}

struct BadListing
{
    const char* name;
    QByteArray listing;
    // Lays files into the dump directory beside reference.json.
    std::function<void(const QDir&)> prepare;
    const char* message; // a part of the error
};

void PrintTo(const BadListing& c, std::ostream* os)
{
    *os << c.name;
}

class CliBadListingTest : public CliPictureDumpTest, public ::testing::WithParamInterface<BadListing>
{
};

TEST_P(CliBadListingTest, ChangesNothingAndNamesTheEntry)
{
    ASSERT_EQ(cli({QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")}).status, 0);
    ASSERT_EQ(cli({QStringLiteral("import"), writeFixtureDump(QStringLiteral("good"))}).status, 0);
    const QMap<QString, QByteArray> before = filesBelow(exportTo(QStringLiteral("before"), m_db));

    const QDir bad(m_dir.filePath(QStringLiteral("bad")));
    bad.mkpath(QStringLiteral("pictures"));
    writeFile(QStringLiteral("bad/pictures/a.png"), "\x89PNG\r\n\x1a\n");
    writeFile(QStringLiteral("bad/pictures/b.png"), "\x89PNG\r\n\x1a\n");
    writeFile(QStringLiteral("secret.png"), "outside the dump");
    if (GetParam().prepare)
        GetParam().prepare(bad);
    writeFile(QStringLiteral("bad/reference.json"), withListing(GetParam().listing));

    const CliRun run = cli({QStringLiteral("import"), bad.path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(bad.filePath(QStringLiteral("reference.json")))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(filesBelow(exportTo(QStringLiteral("after"), m_db)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, CliBadListingTest,
    ::testing::Values(
        BadListing{"Missing",
                   R"([{"table": "Pic1", "number": 1, "file": "pictures/gone.png"}])",
                   {},
                   "pictures[0] lists pictures/gone.png, which is missing"},
        BadListing{"TooLarge",
                   R"([{"table": "Pic1", "number": 1, "file": "pictures/a.png"}, )"
                   R"({"table": "Pic2", "number": 1, "file": "pictures/huge.png"}])",
                   [](const QDir& dir) {
                       // Sparse: no disk space is taken.
                       QFile file(dir.filePath(QStringLiteral("pictures/huge.png")));
                       file.open(QIODevice::WriteOnly);
                       file.resize((qint64(64) << 20) + 1);
                   },
                   "pictures[1] lists pictures/huge.png, which has 67108865 bytes; a picture file is at most "
                   "67108864 bytes"},
        BadListing{"StepsUp",
                   R"([{"table": "Pic1", "number": 1, "file": "pictures/../../secret.png"}])",
                   {},
                   "pictures[0] names the file \"pictures/../../secret.png\", which is not a file name inside the "
                   "folder pictures/"},
        BadListing{"Absolute",
                   R"([{"table": "Pic1", "number": 1, "file": "/etc/passwd"}])",
                   {},
                   "pictures[0] names the file \"/etc/passwd\", which is not a file name inside the folder pictures/"},
        BadListing{"OutsideThePictureFolder",
                   R"([{"table": "Pic1", "number": 1, "file": "reference.json"}])",
                   {},
                   "pictures[0] names the file \"reference.json\", which is not a file name inside the folder "
                   "pictures/"},
        BadListing{"LinkLeadingOut", R"([{"table": "Pic1", "number": 1, "file": "pictures/link.png"}])",
                   [](const QDir& dir) {
                       QFile::link(dir.filePath(QStringLiteral("../secret.png")),
                                   dir.filePath(QStringLiteral("pictures/link.png")));
                   },
                   "pictures[0] lists pictures/link.png, which leads out of the folder pictures/"},
        BadListing{"NotARegularFile", R"([{"table": "Pic1", "number": 1, "file": "pictures/folder"}])",
                   [](const QDir& dir) { dir.mkpath(QStringLiteral("pictures/folder")); },
                   "pictures[0] lists pictures/folder, which is not a regular file"},
        BadListing{"NumberTwice",
                   R"([{"table": "Pic1", "number": 5, "file": "pictures/a.png"}, )"
                   R"({"table": "Pic1", "number": 5, "file": "pictures/b.png"}])",
                   {},
                   "pictures[1] repeats Pic1 number 5 of pictures[0]"},
        BadListing{"FileTwice",
                   R"([{"table": "Pic1", "number": 5, "file": "pictures/a.png"}, )"
                   R"({"table": "Pic2", "number": 5, "file": "pictures/A.png"}])",
                   {},
                   "pictures[1] repeats the file \"pictures/A.png\" of pictures[0]"},
        BadListing{"UnknownTable",
                   R"([{"table": "Pic10", "number": 1, "file": "pictures/a.png"}])",
                   {},
                   "pictures[0] names the table \"Pic10\", which is no picture table (Pic0 to Pic9)"},
        BadListing{"NumberNotWhole",
                   R"([{"table": "Pic1", "number": 1.5, "file": "pictures/a.png"}])",
                   {},
                   "pictures[0] has a \"number\" that is not a whole number"},
        BadListing{"NoListing", R"("none")", {}, "has no array \"pictures\""}),
    [](const ::testing::TestParamInfo<BadListing>& info) { return std::string(info.param.name); });

TEST_F(CliPictureDumpTest, InitLaysInThePicturesOfTheWorldSet)
{
    ASSERT_EQ(cli({QStringLiteral("init")}).status, 0);
    const QMap<QString, QByteArray> exported = filesBelow(exportTo(QStringLiteral("out"), m_db));
    const QDir world(QStringLiteral(KAROLIX_SOURCE_DIR "/data/world/pictures"));
    const QStringList bundled = world.entryList(QDir::Files);
    ASSERT_FALSE(bundled.isEmpty());
    for (const QString& name : bundled)
        EXPECT_EQ(exported.value(QStringLiteral("pictures/") + name), fileBytes(world.filePath(name)))
            << name.toStdString();
    EXPECT_EQ(exported.size(), bundled.size() + 1);
}

TEST_F(CliTest, ImportThatFailsHalfWayStoresNothingOfIt)
{
    initWith(kDump);
    const QByteArray before = exported();
    const QString dump = writeFile(QStringLiteral("large.json"), largeDump(3000));
    // The table files may not grow past what they are now (a few blocks): the import fails while writing.
    const CliRun run = cliWithFileLimit(m_db, 64, {QStringLiteral("import"), dump}, m_dir.filePath("config"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("karolix-cli: "))) << run.err.toStdString();
    EXPECT_EQ(exported(), before);
}

TEST_F(CliTest, IdentifyPrintsOneJsonObjectAVin)
{
    initWith(kDump);
    const CliRun run = cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("xta21099043456789")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(),
              R"({"vin": "XTA21099043456789", "identified": true, "manufacturer": {"kod": 1, "firma": "AvtoVAZ"}, )"
              R"("result": {"Nation": "Россия", "Factory": "АвтоВАЗ", "Model": "ВАЗ-2109", "Year": "", "Plant": "", )"
              R"("Body": "хэтчбек", "Engine": "", "Box": "", "Number": "456789", "Check": "", "Comment": [], )"
              R"("P0": null, "P1": 12, "P2": null, "P3": null, "P4": null, "P5": null, "P6": null, "P7": null, )"
              R"("P8": null, "P9": null}, "warnings": {"mismatch": false, "checkDigit": false}, "journaled": false})"
              "\n");
}

TEST_F(CliTest, IdentifyReportsAWrongCheckDigitAndJournalsIt)
{
    initWith(kDump);
    // 1HGCM82633A004352 carries a right check digit (3); position 9 changed to 4 makes it wrong.
    const CliRun right = cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("--lang"),
                              QStringLiteral("en"), QStringLiteral("1HGCM82633A004352")});
    EXPECT_EQ(right.status, 0);
    EXPECT_TRUE(right.out.contains(R"("Year": "2003")")) << right.out.toStdString();
    EXPECT_TRUE(right.out.contains(R"("Check": "Ok")")) << right.out.toStdString();
    EXPECT_TRUE(right.out.contains(R"("journaled": false)"));

    const CliRun wrong = cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("--lang"),
                              QStringLiteral("ru"), QStringLiteral("1HGCM82643A004352")});
    EXPECT_EQ(wrong.status, 0);
    EXPECT_TRUE(wrong.out.contains(R"("Check": "Знак 4 не соответствует")")) << wrong.out.toStdString();
    EXPECT_TRUE(wrong.out.contains(R"("warnings": {"mismatch": false, "checkDigit": true}, "journaled": true)"));

    const CliRun journal = cli({QStringLiteral("journal")});
    EXPECT_EQ(journal.status, 0);
    const QStringList lines = journal.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << journal.out.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d\\t\\d\\d:\\d\\d:\\d\\d\\t\\t1HGCM82643A004352$"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
}

TEST_F(CliTest, IdentifyFromStandardInputSaysWhichVinsFailed)
{
    initWith(kDump);
    const CliRun run =
        cli({QStringLiteral("identify"), QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("-")},
            "XTA21099043456789\n\nWVWZZZ1JZXW000001\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.toStdString(), "XTA21099043456789: AvtoVAZ\n"
                                     "  Nation of origin: Россия\n"
                                     "  Manufacturer: АвтоВАЗ\n"
                                     "  Model: ВАЗ-2109\n"
                                     "  Body: хэтчбек\n"
                                     "  Sequential number: 456789\n"
                                     "WVWZZZ1JZXW000001: Manufacturer Undefined\n");

    const CliRun journal = cli({QStringLiteral("journal"), QStringLiteral("--json")});
    const QStringList lines = journal.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(
        R"("Password": "", "C1": "W", "C2": "V", "C3": "W", "C4": "Z", "C5": "Z", "C6": "Z", "C7": "1", "C8": "J", )"
        R"("C9": "Z", "C10": "X", "C11": "W", "C12": "0", "C13": "0", "C14": "0", "C15": "0", "C16": "0", "C17": "1"})"))
        << lines[0].toStdString();
}

TEST_F(CliTest, SortByNameDecidesBetweenTwoManufacturersThatBothAccept)
{
    // Kod 1 "zeta" and Kod 2 "Alpha" both accept XTA...: by Kod zeta is met first, by name (ignoring case) Alpha.
    initWith(kHead + R"("manufacturers":[{"kod":1,"firma":"zeta"},{"kod":2,"firma":"Alpha"}],
        "classes":[{"kod":1,"class":7},{"kod":2,"class":7}],
        "codes":[{"kod":1,"class":7,"main":"XTA","memo":""},{"kod":2,"class":7,"main":"XT*","memo":""}]})");
    const CliRun byKod = cli({QStringLiteral("identify"), QStringLiteral("XTA21099043456789")});
    EXPECT_EQ(byKod.out.toStdString(), "XTA21099043456789: zeta\n  Номер автомобиля: 456789\n");
    const CliRun byName =
        cli({QStringLiteral("identify"), QStringLiteral("--sort-by-name"), QStringLiteral("XTA21099043456789")});
    EXPECT_EQ(byName.out.toStdString(), "XTA21099043456789: Alpha\n  Номер автомобиля: 456789\n");
}

TEST_F(CliTest, IdentifyTakesTheLanguageOfKaroIni)
{
    initWith(kDump);
    writeFile(QStringLiteral("db/Karo.ini"), "[Options]\r\nLang=122\r\n");
    const CliRun run = cli({QStringLiteral("identify"), QStringLiteral("WVWZZZ1JZXW000001")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.toStdString(), "WVWZZZ1JZXW000001: Автомобиль не идентифицируется\n");
}

struct BadVin
{
    const char* name;
    const char* vin;
    const char* message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadVin& c, std::ostream* os)
{
    *os << c.name;
}

class CliBadVinTest : public CliTest, public ::testing::WithParamInterface<BadVin>
{
};

TEST_P(CliBadVinTest, IsAUsageErrorNamingThePosition)
{
    initWith(kDump);
    const CliRun run = cli({QStringLiteral("identify"), QString::fromUtf8(GetParam().vin)});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.toStdString(), std::string("karolix-cli: ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Vins, CliBadVinTest,
    ::testing::Values(
        BadVin{"LetterO", "XTA2109O043456789",
               "XTA2109O043456789: position 8 holds 'O'; a VIN has no blank, I, O or Q"},
        BadVin{"RussianShOnTheIKey", "XTAШ", "XTAШ: position 4 holds 'Ш'; a VIN has no blank, I, O or Q"},
        BadVin{"Blank", "XT A", "XT A: position 3 holds ' '; a VIN has no blank, I, O or Q"},
        // An argument is taken as typed: a line of standard input would lose its leading blank.
        BadVin{"LeadingBlank", " XTA2109", " XTA2109: position 1 holds ' '; a VIN has no blank, I, O or Q"},
        BadVin{"TooLong", "XTA210990434567890", "XTA210990434567890: a VIN has at most 17 characters, this one 18"},
        BadVin{"Tab", "XTA\t2109", "XTA\\u00092109: position 4 holds the control character U+0009; a VIN has none"},
        BadVin{"Escape", "XTA2\x1b[2J",
               "XTA2\\u001b[2J: position 5 holds the control character U+001b; a VIN has none"},
        // Over 100 characters only the start is echoed.
        BadVin{"OverAHundred",
               "XTA21099043456789XTA21099043456789XTA21099043456789XTA21099043456789"
               "XTA21099043456789XTA21099043456789",
               "XTA21099043456789XTA...: a VIN has at most 17 characters, this one 102"}),
    [](const ::testing::TestParamInfo<BadVin>& info) { return std::string(info.param.name); });

TEST_F(CliTest, NulAndLongLinesOnStandardInputCutNothingElse)
{
    // A NUL in stored text and in a VIN line, a line of a megabyte: every later result still arrives.
    initWith(kHead + R"("manufacturers":[{"kod":1,"firma":"Avto\u0000VAZ"}],"classes":[{"kod":1,"class":7}],
        "codes":[{"kod":1,"class":7,"main":"XTA","memo":"NRus\u0000sia"}]})");
    QByteArray input("XTA21099043456789\n");
    input += QByteArray("XT\0A2109", 8) + "\n";
    input += QByteArray(1 << 20, 'X') + "\n";
    // Cut short inside a character: only its start is kept, and every character is still counted once.
    input += "X" + QStringLiteral("Ж").repeated(300).toUtf8() + "\n";
    input += "XTA21099043456780\n";
    const CliRun run =
        cli({QStringLiteral("identify"), QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("-")}, input);
    EXPECT_EQ(run.status, 2);
    const QString result = QStringLiteral("%1: Avto") + QChar(0) + QStringLiteral("VAZ\n  Nation of origin: Rus")
                           + QChar(0) + QStringLiteral("sia\n  Sequential number: %2\n");
    EXPECT_EQ(run.out, result.arg(QStringLiteral("XTA21099043456789"), QStringLiteral("456789"))
                           + result.arg(QStringLiteral("XTA21099043456780"), QStringLiteral("456780")));
    EXPECT_EQ(run.err.toStdString(),
              "karolix-cli: XT\\u0000A2109: position 3 holds the control character U+0000; a VIN has none\n"
              "karolix-cli: XXXXXXXXXXXXXXXXXXXX...: a VIN has at most 17 characters, this one 1048576\n"
              "karolix-cli: X"
                  + QStringLiteral("Ж").repeated(19).toStdString()
                  + "...: a VIN has at most 17 characters, this one 301\n");

    const CliRun json =
        cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("XTA21099043456789")});
    EXPECT_TRUE(json.out.contains(R"("manufacturer": {"kod": 1, "firma": "Avto\u0000VAZ"}, )"))
        << json.out.toStdString();
    EXPECT_EQ(json.out.count(QLatin1Char('\n')), 1) << json.out.toStdString();
}

TEST_F(CliTest, RussianLayoutLettersAreReadAsTheLatinOnTheSameKeys)
{
    initWith(kDump);
    // Ч, Е, Ф are on the keys of X, T and A.
    const CliRun run = cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("чеф21099043456789")});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.startsWith(R"({"vin": "XTA21099043456789", "identified": true)")) << run.out.toStdString();
}

TEST_F(CliTest, RekeyIsAllOrNothingAndTheOldPasswordStopsWorking)
{
    initWith(kDump);
    const QByteArray before = exported();

    const CliRun noNewPassword = cli({QStringLiteral("rekey")});
    EXPECT_EQ(noNewPassword.status, 2);
    EXPECT_TRUE(noNewPassword.err.contains(QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD")));

    const CliRun rekey = cli({QStringLiteral("rekey")}, {},
                             {{QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QStringLiteral("S3CRET7PASSWORD")}});
    EXPECT_EQ(rekey.status, 0) << rekey.err.toStdString();
    EXPECT_FALSE(rekey.out.contains(QStringLiteral("S3CRET7PASSWORD")));
    EXPECT_TRUE(QDir(m_db).entryList({QStringLiteral("*.rekey-*")}, QDir::Files).isEmpty());

    const CliRun plain = cli({QStringLiteral("journal")});
    EXPECT_EQ(plain.status, 2);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("no table password is set"))) << plain.err.toStdString();

    const CliRun keyed = cli({QStringLiteral("export"), m_dir.filePath(QStringLiteral("keyed"))}, {},
                             {{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("S3CRET7PASSWORD")}});
    EXPECT_EQ(keyed.status, 0) << keyed.err.toStdString();
    QFile file(m_dir.filePath(QStringLiteral("keyed/reference.json")));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);

    // Back to plain files.
    const CliRun back = cli({QStringLiteral("rekey")}, {},
                            {{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("S3CRET7PASSWORD")},
                             {QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QString()}});
    EXPECT_EQ(back.status, 0) << back.err.toStdString();
    EXPECT_EQ(exported(), before);
}

TEST_F(CliTest, RekeyWithAWrongOldPasswordChangesNoFile)
{
    initWith(kDump);
    const CliRun rekey = cli({QStringLiteral("rekey")}, {},
                             {{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("WRONG")},
                              {QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QStringLiteral("NEW")}});
    EXPECT_EQ(rekey.status, 2);
    EXPECT_TRUE(rekey.err.contains(QStringLiteral("kar_firm.db"))) << rekey.err.toStdString();
    EXPECT_EQ(cli({QStringLiteral("journal")}).status, 0);
    EXPECT_TRUE(QDir(m_db).entryList({QStringLiteral("*.rekey-*")}, QDir::Files).isEmpty());
}

TEST_F(CliTest, RekeyThatFailsHalfWayLeavesEveryFileUnderTheOldPassword)
{
    initWith(kDump);
    const QByteArray before = exported();
    {
        // Another program holds the tenth file (kar_pic5.db) locked for the whole run.
        karolix::Database holder = karolix::Database::open(QDir(m_db).filePath(QStringLiteral("kar_pic5.db")));
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const CliRun rekey =
            cli({QStringLiteral("rekey")}, {}, {{QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QStringLiteral("NEW")}});
        EXPECT_EQ(rekey.status, 2);
        EXPECT_TRUE(rekey.err.contains(QStringLiteral("kar_pic5.db"))) << rekey.err.toStdString();
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(QDir(m_db).entryList({QStringLiteral("*.rekey-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(exported(), before);
    const CliRun journal = cli({QStringLiteral("journal")});
    EXPECT_EQ(journal.status, 0) << journal.err.toStdString();
}

// Starts karolix-cli on the database with its standard input left open, as a batch fed by a slow pipe is.
class CliBatch
{
public:
    CliBatch(const QString& db, const QString& config, const QStringList& args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(KAROLIX_CLI), QStringList{QStringLiteral("--data"), db} + args);
        m_process.waitForStarted();
    }
    ~CliBatch()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }
    // Whatever the batch has printed so far, waiting up to ms for more.
    QString readFor(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            m_process.waitForReadyRead(static_cast<int>(ms - waited.elapsed()));
        return QString::fromUtf8(m_process.readAllStandardOutput());
    }

private:
    QProcess m_process;
};

qint64 journalRows(const QString& db)
{
    karolix::Database journal = karolix::Database::open(QDir(db).filePath(QStringLiteral("kar_out.DB")));
    karolix::Statement count(journal, QStringLiteral("SELECT count(*) FROM journal"));
    count.step();
    return count.int64(0);
}

TEST_F(CliTest, RekeyWaitsForARunningBatchThenRefusesNamingIt)
{
    initWith(kDump);
    CliBatch batch(m_db, m_dir.filePath(QStringLiteral("config")), {QStringLiteral("identify"), QStringLiteral("-")});
    batch.process().write("XTA21099043456789\n");
    // The batch has the directory once its record is there.
    QElapsedTimer started;
    started.start();
    while (QDir(m_db + QStringLiteral("/karolix.lock.d")).entryList(QDir::Files).isEmpty() && started.elapsed() < 10000)
        QThread::msleep(20);

    const CliRun rekey =
        cli({QStringLiteral("rekey")}, {}, {{QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QStringLiteral("NEW")}});
    EXPECT_EQ(rekey.status, 2);
    EXPECT_TRUE(rekey.err.contains(QStringLiteral("karolix-cli identify (pid %1)").arg(batch.process().processId())))
        << rekey.err.toStdString();
    EXPECT_TRUE(rekey.err.contains(QStringLiteral("waiting for the lock file karolix.lock")))
        << rekey.err.toStdString();

    // The batch never noticed: it goes on and ends as usual, on the files it started with.
    batch.process().write("XTA21099043456789\n");
    batch.process().closeWriteChannel();
    ASSERT_TRUE(batch.process().waitForFinished(10000));
    EXPECT_EQ(batch.process().exitCode(), 0) << batch.process().readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(batch.process().readAllStandardOutput()).count(QStringLiteral("AvtoVAZ")), 2);
    EXPECT_TRUE(QDir(m_db).entryList({QStringLiteral("*.rekey*")}, QDir::Files).isEmpty());
    EXPECT_EQ(cli({QStringLiteral("journal")}).status, 0);
}

TEST_F(CliTest, ABatchSaysJournaledOnlyForEntriesAlreadyCommitted)
{
    initWith(kDump);
    CliBatch batch(m_db, m_dir.filePath(QStringLiteral("config")),
                   {QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("-")});
    // Each a wrong check digit, so each is journalled: more output than one write holds, fewer entries than a group.
    const QByteArray wrong = "1HGCM82643A004352\n";
    batch.process().write(wrong.repeated(400));
    int printed = 0;
    auto expectCommitted = [&](int ms) {
        printed += static_cast<int>(batch.readFor(ms).count(QStringLiteral(R"("journaled": true)")));
        EXPECT_GE(journalRows(m_db), printed);
    };
    expectCommitted(1200);
    // A second later the next lookup commits the group, and then what was held back may go out.
    batch.process().write(wrong);
    expectCommitted(1000);
    batch.process().closeWriteChannel();
    ASSERT_TRUE(batch.process().waitForFinished(10000));
    expectCommitted(0);
    EXPECT_EQ(batch.process().exitCode(), 0);
    EXPECT_EQ(printed, 401);
    EXPECT_EQ(journalRows(m_db), 401);
}

// A VIN that comes through a pipe on its own is answered and journalled while the pipe stays open.
TEST_F(CliTest, LinesThatTrickleInAreAnsweredAsTheyCome)
{
    initWith(kDump);
    CliBatch batch(m_db, m_dir.filePath(QStringLiteral("config")),
                   {QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("-")});
    for (const char* vin : {"1HGCM82643A004352", "XTA21099043456789"}) {
        batch.process().write(QByteArray(vin) + "\n");
        QString printed;
        QElapsedTimer waited;
        waited.start();
        while (!printed.contains(QLatin1String(vin)) && waited.elapsed() < 5000)
            printed += batch.readFor(100);
        EXPECT_TRUE(printed.contains(QLatin1String(vin))) << vin;
    }
    EXPECT_EQ(journalRows(m_db), 1); // the wrong check digit
    batch.process().closeWriteChannel();
    ASSERT_TRUE(batch.process().waitForFinished(10000));
}

QByteArray testData(const char* name)
{
    QFile file(QDir(QStringLiteral(KAROLIX_CLI_TEST_DATA)).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The output of a varied VIN list (identified, unknown makers, refused lines, wrong check digits, mismatches,
// texts that need escapes and characters beyond the BMP) as the documented format gives it, kept in files.
struct GoldenCase
{
    const char* name;
    QStringList options;
    const char* expected;
};

class CliGoldenTest : public CliTest, public ::testing::WithParamInterface<GoldenCase>
{
};

TEST_P(CliGoldenTest, PrintsExactlyTheKeptOutput)
{
    initWith(testData("golden-reference.json"));
    const QByteArray vins = testData("golden-vins.txt");
    const QStringList args =
        QStringList{QStringLiteral("identify")} + GetParam().options + QStringList{QStringLiteral("-")};
    const QString expected = QString::fromUtf8(testData(GetParam().expected));
    const QString errors = QString::fromUtf8(testData("golden-identify.err"));

    const CliRun small = cli(args, vins);
    EXPECT_EQ(small.status, 2);
    EXPECT_TRUE(small.out == expected) << small.out.toStdString();
    EXPECT_EQ(small.err.toStdString(), errors.toStdString());

    // Many times over, so that the batch is looked up on several threads: still every line in its place.
    constexpr int times = 40;
    const CliRun large = cli(args, vins.repeated(times));
    EXPECT_EQ(large.status, 2);
    EXPECT_TRUE(large.out == expected.repeated(times));
    EXPECT_TRUE(large.err == errors.repeated(times));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CliGoldenTest,
    ::testing::Values(GoldenCase{"Json", {QStringLiteral("--json")}, "golden-identify-json.out"},
                      GoldenCase{"English", {QStringLiteral("--lang"), QStringLiteral("en")}, "golden-identify-en.out"},
                      GoldenCase{"RussianByName",
                                 {QStringLiteral("--lang"), QStringLiteral("ru"), QStringLiteral("--sort-by-name")},
                                 "golden-identify-ru.out"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, ALargeBatchJournalsAndPrintsInTheOrderOfItsInput)
{
    initWith(kDump);
    // Every other VIN journalled (unknown maker), every one distinct by its serial number: order shows.
    constexpr int count = 9000;
    QByteArray input;
    QStringList expectedJournal;
    for (int i = 0; i < count; ++i) {
        const QByteArray serial = QByteArray::number(i).rightJustified(6, '0');
        const QByteArray vin = (i % 2 ? QByteArray("ZZZ99999999") : QByteArray("XTA21099043")) + serial;
        input += vin + '\n';
        if (i % 2)
            expectedJournal << QString::fromLatin1(vin);
    }
    const CliRun run = cli({QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("-")}, input);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(
            lines[i].startsWith(QStringLiteral("{\"vin\": \"%1\"").arg(QString::fromLatin1(input.mid(i * 18, 17)))))
            << i;
        ASSERT_EQ(lines[i].endsWith(QStringLiteral("\"journaled\": true}")), i % 2 == 1) << i;
    }

    const CliRun journal = cli({QStringLiteral("journal")});
    QStringList journalled;
    for (const QString& row : journal.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        journalled << row.section(QLatin1Char('\t'), 3);
    EXPECT_TRUE(journalled == expectedJournal) << journalled.size();
}

// Input that is no VIN list ends the batch instead of keeping it reading, or printing, without end.
struct NoListCase
{
    const char* name;
    QByteArray input; // empty: /dev/zero
    const char* lastError;
    qsizetype errorLines;
};

class CliNoVinList : public CliTest, public ::testing::WithParamInterface<NoListCase>
{
};

TEST_P(CliNoVinList, EndsWithOneClearError)
{
    initWith(kDump);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
    process.setProcessEnvironment(environment);
    const QString input =
        GetParam().input.isEmpty() ? QStringLiteral("/dev/zero") : writeFile(QStringLiteral("input"), GetParam().input);
    process.setStandardInputFile(input);
    process.start(QStringLiteral(KAROLIX_CLI),
                  {QStringLiteral("--data"), m_db, QStringLiteral("identify"), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    const QStringList errors =
        QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), GetParam().errorLines);
    EXPECT_EQ(errors.last().toStdString(), GetParam().lastError);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CliNoVinList,
    ::testing::Values(
        NoListCase{"DevZero",
                   {},
                   "karolix-cli: standard input holds no newline in 16 MiB: it is no VIN list, and the rest of it is "
                   "not read",
                   1},
        // Ten megabytes of NULs and then the end: one line, too long.
        NoListCase{"TenMegabytesOfNul", QByteArray(10 << 20, '\0'),
                   "karolix-cli: \\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000"
                   "\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000...: a VIN has at most 17 "
                   "characters, this one 10485760",
                   1},
        // Refused lines without end: the thousandth in a row stops the batch; a VIN after them is not looked up.
        NoListCase{"RefusedLinesInARow", QByteArray("Q\n").repeated(1500) + "XTA21099043456789\n",
                   "karolix-cli: 1000 lines in a row were no VIN: standard input holds no VIN list, and the rest "
                   "of it is not read",
                   1001}),
    [](const ::testing::TestParamInfo<NoListCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, ALargeBatchKilledHalfWayHadJournaledEveryLookupItSaidWasJournaled)
{
    initWith(kDump);
    CliBatch batch(m_db, m_dir.filePath(QStringLiteral("config")),
                   {QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("-")});
    // Unknown makers: every lookup journalled, on the worker threads of a large batch.
    QByteArray input;
    for (int i = 0; i < 40000; ++i)
        input += "ZZZ99999999" + QByteArray::number(i).rightJustified(6, '0') + '\n';
    batch.process().write(input);
    QString out;
    QElapsedTimer waited;
    waited.start();
    while (out.count(QLatin1Char('\n')) < 2000 && waited.elapsed() < 30000)
        out += batch.readFor(20);
    batch.process().kill();
    batch.process().waitForFinished();
    out += QString::fromUtf8(batch.process().readAllStandardOutput());
    // Only whole lines count: the kill may cut the last one.
    const qsizetype printed =
        out.left(out.lastIndexOf(QLatin1Char('\n')) + 1).count(QStringLiteral("\"journaled\": true}\n"));
    EXPECT_GE(printed, 2000);
    EXPECT_LE(printed, journalRows(m_db));
}

// "modelYears": the years the model-year character names, only where the year was decoded from the VIN.
struct ModelYearsCase
{
    const char* vin;
    const char* expected; // the key and its value as printed; empty: no such key
};

class CliModelYears : public CliTest, public ::testing::WithParamInterface<ModelYearsCase>
{
};

TEST_P(CliModelYears, NamesTheDecodedYearsNewestFirst)
{
    initWith(kDump);
    const CliRun run = cli({QStringLiteral("identify"), QStringLiteral("--json"), QString::fromLatin1(GetParam().vin)});
    ASSERT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    const QString expected = QString::fromLatin1(GetParam().expected);
    if (expected.isEmpty()) {
        EXPECT_FALSE(run.out.contains(QStringLiteral("modelYears"))) << run.out.toStdString();
    } else {
        // Between the result and the warnings, beside the Year text the same years make.
        EXPECT_TRUE(run.out.contains(QStringLiteral("\"P9\": null}, ") + expected + QStringLiteral(", \"warnings\"")))
            << run.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vins, CliModelYears,
    ::testing::Values(
        // Honda decodes position 10; letters of years whose second round of the cycle has begun name two years.
        ModelYearsCase{"1HGCM8263FA004352", R"("modelYears": [2015, 1985])"},
        ModelYearsCase{"1HGCM8263SA004352", R"("modelYears": [2025, 1995])"},
        ModelYearsCase{"1HGCM82633A004352", R"("modelYears": [2003])"},
        // A character that stands for no year, a maker without the model-year class, no maker at all.
        ModelYearsCase{"1HGCM8263ZA004352", ""}, ModelYearsCase{"XTA21099043456789", ""},
        ModelYearsCase{"WVWZZZ1JZXW000001", ""}),
    [](const ::testing::TestParamInfo<ModelYearsCase>& info) { return std::string(info.param.vin); });

struct KillCase
{
    const char* name;
    int rename;       // the rename the kill comes at, counted from the first of the run
    bool newPassword; // the password the set is under afterwards
};

class CliRekeyKilled : public CliTest, public ::testing::WithParamInterface<KillCase>
{
};

// A real kill of the tool at a rename: before the manifest is in place (the second rename, after the directory
// lock's record) the change is undone; after it, the next command finishes it.
TEST_P(CliRekeyKilled, TheNextCommandFindsTheSetWhollyOldOrWhollyNew)
{
    if (QProcess::execute(QStringLiteral("strace"),
                          {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
        != 0)
        GTEST_SKIP() << "strace cannot run here";
    initWith(kDump);
    const QByteArray before = exported();
    QProcess strace;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
    environment.insert(QStringLiteral("KAROLIX_NEW_TABLE_PASSWORD"), QStringLiteral("NEW"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    strace.setProcessEnvironment(environment);
    const QString renames = QStringLiteral("rename,renameat,renameat2");
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                  QStringLiteral("trace=") + renames, QStringLiteral("-e"),
                  QStringLiteral("inject=%1:signal=KILL:when=%2").arg(renames).arg(GetParam().rename),
                  QStringLiteral(KAROLIX_CLI), QStringLiteral("--data"), m_db, QStringLiteral("rekey")});
    ASSERT_TRUE(strace.waitForFinished(240000)); // key derivation under a sanitizer and a busy machine is slow
    ASSERT_TRUE(strace.exitStatus() == QProcess::CrashExit || strace.exitCode() != 0) << "the kill did not come";

    const QMap<QString, QString> keyed{{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("NEW")}};
    const CliRun next = cli({QStringLiteral("journal")}, {}, GetParam().newPassword ? keyed : QMap<QString, QString>{});
    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(next.err.contains(QStringLiteral("finished a change of the table password")), GetParam().newPassword)
        << next.err.toStdString();
    EXPECT_TRUE(QDir(m_db).entryList({QStringLiteral("*.rekey*")}, QDir::Files).isEmpty());
    const CliRun other =
        cli({QStringLiteral("journal")}, {}, GetParam().newPassword ? QMap<QString, QString>{} : keyed);
    EXPECT_EQ(other.status, 2);
    // Wholly new: without a password the encrypted set says so; wholly old: a password given for plain files is
    // the wrong one.
    const QString refusal =
        GetParam().newPassword ? QStringLiteral("no table password is set") : QStringLiteral("wrong table password");
    EXPECT_TRUE(other.err.contains(refusal)) << other.err.toStdString();
    const CliRun dumped = cli({QStringLiteral("export"), m_dir.filePath(QStringLiteral("after"))}, {},
                              GetParam().newPassword ? keyed : QMap<QString, QString>{});
    EXPECT_EQ(dumped.status, 0) << dumped.err.toStdString();
    QFile file(m_dir.filePath(QStringLiteral("after/reference.json")));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Renames, CliRekeyKilled,
                         ::testing::Values(KillCase{"BeforeTheManifest", 2, false}, KillCase{"FirstSwap", 3, true},
                                           KillCase{"MidSwap", 10, true}, KillCase{"LastSwap", 36, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

struct UsageCase
{
    const char* name;
    QStringList args;
    const char* err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(CliUsageTest, ExitsWithTwoAndSaysWhatIsWrong)
{
    const CliRun run = cli(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.toStdString(), std::string("karolix-cli: ") + GetParam().err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Usage, CliUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given (see karolix-cli --help)"},
        UsageCase{"UnknownCommand", {"frobnicate"}, "unknown command frobnicate (see karolix-cli --help)"},
        UsageCase{"UnknownOption", {"--fast", "init"}, "unknown option --fast (see karolix-cli --help)"},
        UsageCase{"ImportWithoutPath", {"import"}, "usage: karolix-cli [--data DIR] import PATH"},
        UsageCase{"BadLanguage", {"identify", "--lang", "de", "XTA"}, "--lang takes ru, es, pt or en"},
        UsageCase{
            "VinsAndStdin",
            {"identify", "XTA", "-"},
            "usage: karolix-cli [--data DIR] identify [--lang ru|es|pt|en] [--sort-by-name] [--json] VIN... | -"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliTest, AKeyErrorSaysWhichSettingToMake)
{
    const QMap<QString, QString> keyed{{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("S3CRET")}};
    ASSERT_EQ(cli({QStringLiteral("init")}, {}, keyed).status, 0);
    const QString settings = m_dir.filePath(QStringLiteral("config/karolix/karolix.conf"));
    const struct
    {
        const char* name;
        QMap<QString, QString> env;
        QString err;
    } cases[] = {
        {"NoPassword",
         {},
         QStringLiteral("table file kar_firm.db is encrypted (or is no table file) and no table password is set; set "
                        "KAROLIX_TABLE_PASSWORD, or table-password in %1, to the password of the tables")},
        {"EmptyPassword",
         {{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QString()}},
         QStringLiteral("table file kar_firm.db is encrypted (or is no table file) and no table password is set; set "
                        "KAROLIX_TABLE_PASSWORD, or table-password in %1, to the password of the tables")},
        {"WrongPassword",
         {{QStringLiteral("KAROLIX_TABLE_PASSWORD"), QStringLiteral("WRONG")}},
         QStringLiteral("wrong table password, or not a table file: kar_firm.db; correct KAROLIX_TABLE_PASSWORD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli({QStringLiteral("export"), m_dir.filePath(QStringLiteral("out"))}, {}, c.env);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.toStdString(), (QStringLiteral("karolix-cli: ") + c.err.arg(settings) + "\n").toStdString());
    }
    // The journal is a file of its own, and its error names it.
    const CliRun journal = cli({QStringLiteral("journal")});
    EXPECT_TRUE(journal.err.startsWith(QStringLiteral("karolix-cli: table file kar_out.DB is encrypted")))
        << journal.err.toStdString();
}

TEST_F(CliTest, AnUnwritableFileOrDirectoryIsTheOneNamed)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    initWith(kDump);
    const QByteArray before = exported();
    const QString dump = writeFile(QStringLiteral("dump.json"), kDump);
    const QString clas = QDir(m_db).filePath(QStringLiteral("kar_clas.db"));

    ASSERT_TRUE(QFile::setPermissions(clas, QFileDevice::ReadOwner));
    const CliRun file = cli({QStringLiteral("import"), dump});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, QStringLiteral("karolix-cli: table file kar_clas.db is read-only; make it writable (chmod "
                                       "u+w %1) and try again\n")
                            .arg(clas));
    ASSERT_TRUE(QFile::setPermissions(clas, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const auto writable = QFile::permissions(m_db);
    ASSERT_TRUE(QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const CliRun dir = cli({QStringLiteral("import"), dump});
    QFile::setPermissions(m_db, writable);
    EXPECT_EQ(dir.status, 2);
    EXPECT_EQ(dir.err, QStringLiteral("karolix-cli: the directory %1 cannot be written, so table file kar_firm.db "
                                      "cannot keep its rollback journal there; make the directory writable (chmod "
                                      "u+w %1) and try again\n")
                           .arg(m_db));
    EXPECT_EQ(exported(), before);
}

TEST_F(CliTest, AMissingTableFileIsNamed)
{
    const CliRun run = cli({QStringLiteral("journal")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("kar_out.DB"))) << run.err.toStdString();
}

TEST_F(CliTest, HelpAndVersion)
{
    const CliRun help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: karolix-cli [--data DIR] COMMAND ...\n")));
    const CliRun version = cli({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^karolix-cli \\d+\\.\\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

int pdfPageCount(const QByteArray& pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        pages += pdf.mid(at + 11, 1) != "s";
    return pages;
}

} // namespace

TEST_F(CliTest, ReportWritesAPdfOnlyForAnIdentifiedVin)
{
    initWith(kDump);
    // Picture 12 of picture table 1 (the result's P1) is stored: the marking report prints it.
    {
        QFile header(QStringLiteral(KAROLIX_SAMPLE_HEADER));
        ASSERT_TRUE(header.open(QIODevice::ReadOnly));
        const QByteArray jpeg = header.readAll();
        karolix::Database db = karolix::Database::open(QDir(m_db).filePath(QStringLiteral("kar_pic1.db")));
        karolix::Statement(db, QStringLiteral("INSERT INTO pictures (P1, Pic1) VALUES (12, ?)")).bind(1, jpeg).run();
    }
    struct Case
    {
        QStringList args;
        int status;
        int pages; // 0: no file
        const char* error;
    };
    const QString out = m_dir.filePath(QStringLiteral("report.pdf"));
    const Case cases[] = {
        {{"report", "description", "--out", out, "XTA21099043456789"}, 0, 1, ""},
        {{"report", "marking", "--lang", "en", "--out", out, "XTA21099043456789"}, 0, 1, ""},
        {{"report", "description", "--out", out, "ZZZ21099043456789"}, 1, 0, "not identified; no report written"},
        {{"report", "marking", "--out", out, "XTA2109904345678O"}, 2, 0, "position 17 holds 'O'"},
        {{"report", "summary", "--out", out, "XTA21099043456789"}, 2, 0, "unknown report summary"},
        {{"report", "description", "XTA21099043456789"}, 2, 0, "usage: karolix-cli"},
        {{"report", "description", "--out", m_dir.filePath(QStringLiteral("no/such/dir/r.pdf")), "XTA21099043456789"},
         2,
         0,
         "no/such/dir/r.pdf: cannot write the report there"},
    };
    for (const Case& c : cases) {
        QFile::remove(out);
        const CliRun run = cli(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.error))) << what << ": " << run.err.toStdString();
        QFile pdf(out);
        EXPECT_EQ(pdf.exists(), c.pages > 0) << what;
        if (c.pages > 0 && pdf.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = pdf.readAll();
            EXPECT_TRUE(bytes.startsWith("%PDF")) << what;
            EXPECT_EQ(pdfPageCount(bytes), c.pages) << what;
        }
    }
    // The failed lookup is journalled as identify journals it.
    const CliRun journal = cli({QStringLiteral("journal")});
    EXPECT_TRUE(journal.out.contains(QStringLiteral("ZZZ21099043456789"))) << journal.out.toStdString();
}

// karolix-cli hands a report to karolix-cli-report beside it; copied somewhere alone, it says so instead of failing
// in silence, and the other commands still work.
TEST_F(CliTest, AReportWithoutItsToolBesideNamesTheMissingTool)
{
    initWith(kDump);
    const QString lone = m_dir.filePath(QStringLiteral("lone"));
    ASSERT_TRUE(QDir().mkpath(lone));
    const QString copy = QDir(lone).filePath(QStringLiteral("karolix-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAROLIX_CLI), copy));
    const QString out = m_dir.filePath(QStringLiteral("report.pdf"));
    auto run = [&](const QStringList& args) { return cli(args, {}, {}, copy); };
    const CliRun report = run({QStringLiteral("report"), QStringLiteral("description"), QStringLiteral("--out"), out,
                               QStringLiteral("XTA21099043456789")});
    EXPECT_EQ(report.status, 2);
    EXPECT_EQ(report.err,
              QStringLiteral("karolix-cli: reports are written by %1, which could not be started (No such file or "
                             "directory); install Karolix again\n")
                  .arg(QDir(lone).filePath(QStringLiteral("karolix-cli-report"))));
    EXPECT_FALSE(QFile::exists(out));
    const CliRun identify = run({QStringLiteral("identify"), QStringLiteral("XTA21099043456789")});
    EXPECT_EQ(identify.status, 0) << identify.err.toStdString();
    EXPECT_TRUE(identify.out.startsWith(QStringLiteral("XTA21099043456789: AvtoVAZ"))) << identify.out.toStdString();
}
