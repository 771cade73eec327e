#include "ProgramRunTest.h"

#include "store/Journal.h"
#include "support/TempDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace karolix::test {

namespace {

QString program()
{
    return QStringLiteral(KAROLIX_BINARY_DIR "/bin/karolix");
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KAROLIX_TABLE_PASSWORD"));
    return env;
}

size_t journalSize(const QString& dir)
{
    try {
        return Journal::open(dir, std::nullopt).entries().size();
    } catch (...) {
        return 0;
    }
}

} // namespace

void ProgramRunTest::orderlyEndOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void ProgramRunTest::orderlyEndOnSignal()
{
    QFETCH(int, signalNumber);
    TempDatabase dir(TempDatabase::Everything);
    dir.write(QStringLiteral("Karo.ini"), "[Other]\r\nX=1\r\n[Options]\r\nLang=122\r\n");

    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program(), {dir.path()});
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));

    // Running: the start mark is in the journal.
    QElapsedTimer clock;
    clock.start();
    while (journalSize(dir.path()) < 1 && clock.elapsed() < 20000 && process.state() == QProcess::Running)
        QTest::qWait(50);
    QCOMPARE(journalSize(dir.path()), size_t(1));
    QTest::qWait(200); // into the message loop

    ::kill(static_cast<pid_t>(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const auto entries = Journal::open(dir.path(), std::nullopt).entries();
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[1].cells[0] + entries[1].cells[1] + entries[1].cells[2], QStringLiteral("END"));
    QCOMPARE(dir.read(QStringLiteral("Karo.ini")), QByteArray("[Other]\r\nX=1\r\n[Options]\r\nLang=122\r\n"));
}

void ProgramRunTest::missingDirectoryIsRefused()
{
    TempDatabase dir(TempDatabase::Empty);
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program(), {dir.file(QStringLiteral("no-such-dir"))});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("no-such-dir"));
}

} // namespace karolix::test
