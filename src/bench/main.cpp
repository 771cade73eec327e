// karolix-bench: how fast the identification engine answers, against the plain walk it must agree with, and how
// long the operator then waits for the pictures.
//
//   karolix-bench [DATA_DIR] [--dump OUT_DIR] [--no-cli] [--no-pictures] [--no-journal] [--no-world]
//
// DATA_DIR holds the WMI fact tables (default: the project's data/wmi). With --dump the synthetic
// reference set is written to OUT_DIR/reference.json (the reference dump) and the VINs to OUT_DIR/vins.txt, one a
// line, so that `karolix-cli identify --json - < OUT_DIR/vins.txt` can be timed end to end on an imported copy.
// --no-cli leaves out every run of karolix-cli: that end-to-end run, and init and the batch on the world set.
//
// The picture case (left out with --no-pictures) stores nine 4000 x 3000 JPEGs of about 3 MB in the nine picture
// tables of a temporary database and times a search that changes all nine picture keys until the nine frames
// hold their pictures, beside the JPEG decoder alone reading the nine at full size and at 1/8 scale, and prints
// search / (1/8-scale decode) against the aim of at most 1.2, with the peak memory of the run. A search that
// posts the same nine keys again, which decodes nothing, is timed too.
//
// The journal case (left out with --no-journal) opens the journal grid on a million entries, shows its last row
// and clears the journal, in a process of its own.
//
// The world case (left out with --no-world) times the engine on the same VINs against the bundled world set and,
// unless --no-cli, `karolix-cli init` importing it and the batch end to end on it.

#include "bench/BatchBench.h"
#include "bench/JournalBench.h"
#include "bench/PictureBench.h"
#include "bench/SyntheticReference.h"
#include "bench/Timing.h"
#include "bench/WorldBench.h"
#include "engine/Identify.h"
#include "engine/LangCode.h"
#include "engine/VinKeys.h"
#include "store/ReferenceDump.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <cstring>

using namespace karolix;
using namespace karolix::bench;

namespace {

constexpr int vinCount = 100000;
constexpr int plainLimit = 2000;      // the plain walk is timed on this many VINs and extrapolated
constexpr double plainSeconds = 30.0; // ... or on as many as it manages in this time
constexpr int engineRounds = 3;
constexpr int cliExtraVins = 3000; // the end-to-end batch: every VIN once, then these again (103,000)

void report(const char* label, int vins, double seconds, double cpu, const char* note)
{
    std::printf("%-8s %9.0f VINs/s  %10.1f ns/VIN  wall; %9.0f VINs/s  %10.1f ns/VIN  CPU  (%d VINs%s)\n", label,
                vins / seconds, seconds * 1e9 / vins, vins / cpu, cpu * 1e9 / vins, vins, note);
}

// The cells as the command-line tool reads them from a VIN list and hands them to the engine: cells made as a
// string each would time the heap rather than the lookup.
std::vector<Cells> asRead(const std::vector<Cells>& vins)
{
    std::vector<Cells> read;
    read.reserve(vins.size());
    for (const Cells& cells : vins)
        read.push_back(VinKeys::readVin(SyntheticReference::vinText(cells)).cells);
    return read;
}

bool writeVins(const QString& path, const std::vector<Cells>& vins, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = QStringLiteral("%1: cannot write it (%2).").arg(path, file.errorString());
        return false;
    }
    file.write(SyntheticReference::vinLines(vins));
    if (!file.commit()) {
        error = QStringLiteral("%1: cannot write it (%2).").arg(path, file.errorString());
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: karolix-bench [DATA_DIR] [--dump OUT_DIR] [--no-cli] [--no-pictures] [--no-journal] "
                         "[--no-world]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], JournalBenchArgument) == 0)
        return journalBenchMain(argc, argv);
    QCoreApplication app(argc, argv);
    QString dataDir = QStringLiteral(KAROLIX_SOURCE_DIR "/data/wmi");
    QString dumpDir;
    bool endToEnd = true;
    bool pictures = true;
    bool journal = true;
    bool world = true;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dump")) {
            if (i + 1 >= args.size())
                return usage();
            dumpDir = args[++i];
        } else if (args[i] == QLatin1String("--no-cli")) {
            endToEnd = false;
        } else if (args[i] == QLatin1String("--no-pictures")) {
            pictures = false;
        } else if (args[i] == QLatin1String("--no-journal")) {
            journal = false;
        } else if (args[i] == QLatin1String("--no-world")) {
            world = false;
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            usage();
            return 0;
        } else if (args[i].startsWith(u'-')) {
            return usage();
        } else {
            dataDir = args[i];
        }
    }

    SyntheticReference synthetic;
    QString error;
    if (!synthetic.load(QDir::cleanPath(dataDir), error)) {
        std::fprintf(stderr, "karolix-bench: %s\n", qPrintable(error));
        return 2;
    }
    const ReferenceData& data = synthetic.data();
    const auto buildStart = Clock::now();
    const ReferenceSet reference = ReferenceSet::build(data.manufacturers, data.classes, data.codes);
    const double buildSeconds = secondsSince(buildStart);
    const std::vector<Cells> vins = asRead(synthetic.makeVins(vinCount, 0.9, 1));

    std::printf("reference set: %d manufacturers, %zu classes, %zu codes from %s (built in %.1f ms)\n",
                synthetic.manufacturerCount(), data.classes.size(), data.codes.size(),
                qPrintable(QDir::cleanPath(dataDir)), buildSeconds * 1e3);
    std::printf("VINs: %d, 90%% beginning with a known identifier, the rest unknown; manufacturers by Kod, Russian\n",
                vinCount);

    if (!dumpDir.isEmpty()) {
        try {
            ReferenceDump::save(dumpDir, data);
        } catch (const StoreError& e) {
            std::fprintf(stderr, "karolix-bench: %s\n", qPrintable(e.message()));
            return 1;
        }
        if (!writeVins(QDir(dumpDir).filePath(QStringLiteral("vins.txt")), vins, error)) {
            std::fprintf(stderr, "karolix-bench: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("wrote %s and %s\n", qPrintable(QDir(dumpDir).filePath(QLatin1String(ReferenceDump::FileName))),
                    qPrintable(QDir(dumpDir).filePath(QStringLiteral("vins.txt"))));
    }

    // The calendar year asked once: the clock is not what the engine figure should measure.
    // Texts are borrowed as the batch borrows them.
    Options options{LangCode::Russian, false, QDate::currentDate().year()};
    options.borrowTexts = true;

    // The plain walk: far too slow for all VINs, so it is timed on the first ones and the figure extrapolated.
    std::vector<Outcome> plainOutcomes;
    const Stopwatch plain(Cpu::Thread);
    for (int v = 0; v < plainLimit && v < int(vins.size()); ++v) {
        plainOutcomes.push_back(identifyPlain(reference, vins[v], options));
        if (plain.wallSeconds() > plainSeconds)
            break;
    }
    const double plainTime = plain.wallSeconds();
    const double plainCpu = plain.cpuSeconds();
    const int plainDone = int(plainOutcomes.size());

    // The shipped engine over every VIN, best of a few rounds.
    Times best;
    int identified = 0;
    int journalled = 0;
    for (int round = 0; round < engineRounds; ++round) {
        identified = 0;
        journalled = 0;
        const Stopwatch watch(Cpu::Thread);
        for (const Cells& cells : vins) {
            const Outcome outcome = identify(reference, cells, options);
            identified += outcome.identified ? 1 : 0;
            journalled += outcome.journal ? 1 : 0;
        }
        keepBest(best, watch.elapsed(), round == 0);
    }

    int agree = 0;
    for (int v = 0; v < plainDone; ++v)
        agree += identify(reference, vins[v], options) == plainOutcomes[v] ? 1 : 0;

    char note[96];
    std::snprintf(note, sizeof note, " timed and extrapolated: all %d would take %.1f s", vinCount,
                  plainTime / plainDone * vinCount);
    report("plain", plainDone, plainTime, plainCpu, note);
    report("engine", vinCount, best.wall, best.cpu, ", best of 3 rounds");
    std::printf("speed-up (CPU): %.0fx; identified %d of %d, journalled %d\n",
                (plainCpu / plainDone) / (best.cpu / vinCount), identified, vinCount, journalled);
    std::printf("engine and plain walk agree on %d of %d VINs\n", agree, plainDone);

    // The command-line tool as a batch job runs it: every VIN once, then the first ones again.
    std::vector<Cells> batch = vins;
    batch.insert(batch.end(), vins.begin(), vins.begin() + cliExtraVins);
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("karolix-cli"));
    if (endToEnd) {
        if (!runBatchBench(cli, data, batch, error)) {
            std::fprintf(stderr, "karolix-bench: end to end: %s\n", qPrintable(error));
            return 1;
        }
    }

    if (world) {
        if (!runWorldBench(cli, endToEnd, QStringLiteral(KAROLIX_SOURCE_DIR "/data/world"), batch, error)) {
            std::fprintf(stderr, "karolix-bench: world set: %s\n", qPrintable(error));
            return 1;
        }
    }

    if (pictures && !runPictureBench(error)) {
        std::fprintf(stderr, "karolix-bench: pictures: %s\n", qPrintable(error));
        return 1;
    }
    if (journal && !runJournalBench(QCoreApplication::applicationFilePath(), error)) {
        std::fprintf(stderr, "karolix-bench: journal: %s\n", qPrintable(error));
        return 1;
    }
    return agree == plainDone ? 0 : 1;
}
