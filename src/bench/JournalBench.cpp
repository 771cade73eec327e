#include "bench/JournalBench.h"

#include "bench/Timing.h"
#include "store/Dataset.h"
#include "store/Journal.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace karolix {

namespace {

constexpr int Entries = 1000000;
constexpr int Group = 20000; // entries written per transaction while the journal is made

using bench::Cpu;
using bench::maxRssMegabytes;
using bench::Stopwatch;

// The high-water mark of this process's own memory. ru_maxrss would not do here: Linux carries it over from the
// process that started this one, the bench's engine case with its reference set.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    }
    return maxRssMegabytes();
}

QList<DatasetModel::Column> journalColumns()
{
    QList<DatasetModel::Column> columns{{QStringLiteral("Date"), QStringLiteral("Дата"), Qt::AlignCenter, true},
                                        {QStringLiteral("Time"), QStringLiteral("Время"), Qt::AlignCenter, true},
                                        {QStringLiteral("Password"), QStringLiteral("Пароль"), Qt::AlignCenter, true}};
    for (int c = 1; c <= 17; ++c)
        columns.append({QStringLiteral("C%1").arg(c), QString::number(c), Qt::AlignCenter, true});
    return columns;
}

qint64 entriesIn(Database& db)
{
    Statement count(db, QStringLiteral("SELECT count(*) FROM journal"));
    count.step();
    return count.int64(0);
}

int runCase()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    TableFiles::create(dir.path(), std::nullopt);
    {
        const Stopwatch made(Cpu::Process);
        Journal journal = Journal::open(dir.path(), std::nullopt);
        std::vector<JournalEntry> group;
        const QDateTime when = QDateTime::currentDateTime();
        for (int i = 0; i < Entries; ++i) {
            const QString vin = QStringLiteral("XTA21099%1").arg(i, 9, 10, QLatin1Char('0'));
            group.push_back(JournalEntry::lookup(vin.split(QString(), Qt::SkipEmptyParts), QString(), when));
            if (int(group.size()) == Group) {
                journal.append(group);
                group.clear();
            }
        }
        journal.append(group);
        std::printf("journal: %d entries written in %.1f s\n", Entries, made.wallSeconds());
    }
    const double peakBefore = peakMegabytes();

    const TableDef& table = TableSchema::table(TableId::Journal);
    auto db =
        std::make_shared<Database>(TableFiles::openTable(dir.path(), tableNumber(TableId::Journal), std::nullopt));
    Dataset journal(db, table, table.sqlTable);
    DBGrid grid;
    grid.resize(508, 254);
    grid.show();

    // Opening the grid and showing its last row: what the operator waits for on pressing Last.
    const Stopwatch shown(Cpu::Process);
    journal.open();
    grid.setDataset(&journal, journalColumns());
    journal.last();
    QCoreApplication::processEvents();
    const QPixmap picture = grid.grab(); // every visible cell read and drawn
    const double shownWall = shown.wallSeconds();
    const double shownCpu = shown.cpuSeconds();
    const QString lastShown = grid.datasetModel()->data(grid.datasetModel()->index(Entries - 1, 19)).toString();
    const double peakShown = peakMegabytes();
    std::printf("journal grid: last of %d rows shown in %.3f s wall, %.3f s CPU (aim 0.5 s); peak memory %.0f MB "
                "(%.0f MB before the grid; aim 150 MB); last row's cell 17 \"%s\", picture %dx%d\n",
                grid.datasetModel()->rowCount(), shownWall, shownCpu, peakShown, peakBefore, qPrintable(lastShown),
                picture.width(), picture.height());

    // Clearing, with the grid detached as the clear command does.
    const Stopwatch cleared(Cpu::Process);
    grid.setDataset(nullptr, journalColumns());
    journal.first();
    journal.removeAll();
    grid.setDataset(&journal, journalColumns());
    QCoreApplication::processEvents();
    const double clearedWall = cleared.wallSeconds();
    const double clearedCpu = cleared.cpuSeconds();
    const qint64 left = entriesIn(*db);
    std::printf("journal clear: %d entries deleted in %.3f s wall, %.3f s CPU (aim 2 s); %lld left; peak memory "
                "%.0f MB (ru_maxrss %.0f MB, which counts the process that started this one)\n",
                Entries, clearedWall, clearedCpu, static_cast<long long>(left), peakMegabytes(), maxRssMegabytes());
    return left == 0 && lastShown == QStringLiteral("9") ? 0 : 1;
}

} // namespace

int journalBenchMain(int argc, char** argv)
{
    // The grid is drawn off screen: the figure is the grid's work, not a display's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return runCase();
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

bool runJournalBench(const QString& program, QString& error)
{
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {QString::fromLatin1(JournalBenchArgument)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        error = QStringLiteral("the journal case failed (exit %1)").arg(child.exitCode());
        return false;
    }
    return true;
}

} // namespace karolix
