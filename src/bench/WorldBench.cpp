#include "bench/WorldBench.h"

#include "bench/BatchBench.h"
#include "bench/Timing.h"
#include "engine/Identify.h"
#include "engine/LangCode.h"
#include "engine/ReferenceSet.h"
#include "store/ReferenceDump.h"
#include "store/StoreError.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace karolix {

namespace {

constexpr int Rounds = 3;

} // namespace

bool runWorldBench(const QString& cli, bool withCli, const QString& worldDir, const std::vector<Cells>& vins,
                   QString& error)
{
    ReferenceData data;
    try {
        data = ReferenceDump::load(worldDir);
    } catch (const StoreError& e) {
        error = e.message();
        return false;
    }
    const ReferenceSet reference = ReferenceSet::build(data.manufacturers, data.classes, data.codes);
    Options options{LangCode::Russian, false, QDate::currentDate().year()};
    options.borrowTexts = true; // as the batch does

    bench::Times best;
    int identified = 0;
    for (int round = 0; round < Rounds; ++round) {
        identified = 0;
        const bench::Stopwatch watch(bench::Cpu::Thread);
        for (const Cells& cells : vins)
            identified += identify(reference, cells, options).identified ? 1 : 0;
        bench::keepBest(best, watch.elapsed(), round == 0);
    }
    const double count = double(vins.size());
    std::printf("world set: %zu manufacturers, %zu classes, %zu codes, %zu pictures from %s\n",
                data.manufacturers.size(), data.classes.size(), data.codes.size(), data.pictures.size(),
                qPrintable(worldDir));
    std::printf("world    %9.0f VINs/s wall; %9.0f VINs/s CPU (%zu VINs, identified %d, best of %d; aim: at least "
                "1,000,000 VINs/s)\n",
                count / best.wall, count / best.cpu, vins.size(), identified, Rounds);
    if (!withCli)
        return true;

    // What a new installation waits for: init imports the world set by default.
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("db"));
    QProcess init;
    init.setStandardOutputFile(QProcess::nullDevice());
    const double cpuBefore = bench::childCpuSeconds();
    const auto start = bench::Clock::now();
    init.start(cli, {QStringLiteral("--data"), db, QStringLiteral("init")});
    if (!init.waitForFinished(600000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
        error = QStringLiteral("%1 init failed: %2").arg(cli, QString::fromUtf8(init.readAllStandardError()));
        return false;
    }
    const double initWall = bench::secondsSince(start);
    std::printf("init --reference world: %.2f s wall, %.2f s CPU (aim: under 5 s)\n", initWall,
                bench::childCpuSeconds() - cpuBefore);

    // The batch end to end on the world set; its pictures do not take part in a lookup.
    std::printf("on the world set:\n");
    data.withPictures = false;
    data.pictures.clear();
    return runBatchBench(cli, data, vins, error);
}

} // namespace karolix
