#include "bench/PictureBench.h"

#include "bench/Timing.h"
#include "pictures/CurrentPictures.h"
#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/Sqlite.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace karolix {

namespace {

constexpr int Sections = CurrentPictures::ImageCount;
constexpr QSize PhotoSize(4000, 3000); // what a camera of the last decade writes
constexpr int PhotoQuality = 85;
// Noise of this amplitude over the gradients makes about 3 MB a picture at PhotoQuality, as a real photograph does;
// smooth gradients alone would shrink to a few hundred kilobytes and decode unrealistically fast.
constexpr int NoiseAmplitude = 40;
constexpr int Rounds = 7;     // searches, and 1/8-scale decodes, each timed between two searches
constexpr int FullRounds = 3; // full-size decodes are slow and only set the scene
constexpr double Aim = 1.2;   // a search may cost this much more than the decoder's own 1/8-scale read

constexpr std::array<TableId, Sections> SectionTables = {TableId::Pic0, TableId::Pic1, TableId::Pic2,
                                                         TableId::Pic3, TableId::Pic4, TableId::Pic5,
                                                         TableId::Pic6, TableId::Pic7, TableId::Pic8};

// The two records of each picture table. Every timed search posts the other number in all nine keys, so every
// picture is read and decoded again, as after a search that found another vehicle.
constexpr qint64 FirstNumber = 1;
constexpr qint64 SecondNumber = 2;

// Every case here is timed in CPU time of the whole process: a decoder may use threads.
using bench::Cpu;
using bench::Stopwatch;
using bench::Times;

// Best and median of a few rounds, wall and CPU time each on its own.
struct Spread
{
    Times best;
    Times median;
};

Spread spreadOf(const std::vector<Times>& rounds)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Times& t : rounds) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const size_t mid = wall.size() / 2;
    return {{wall.front(), cpu.front()}, {wall[mid], cpu[mid]}};
}

void printSpread(const char* label, const Spread& s, int rounds)
{
    std::printf("%-34s best %8.1f ms wall %8.1f ms CPU; median %8.1f ms wall %8.1f ms CPU (%d rounds)\n", label,
                s.best.wall * 1e3, s.best.cpu * 1e3, s.median.wall * 1e3, s.median.cpu * 1e3, rounds);
}

// A photograph as far as a JPEG coder can tell: colour gradients and bands that differ from picture to picture,
// under per-pixel noise. Deterministic: the generator is spelled out here, not left to the library.
QImage photograph(int index)
{
    const int w = PhotoSize.width();
    const int h = PhotoSize.height();
    QImage image(PhotoSize, QImage::Format_RGB32);
    quint32 state = 0x9e3779b9u * quint32(index + 1);
    const double cx = w * (0.15 + 0.08 * index);
    const double cy = h * (0.8 - 0.06 * index);
    const double period = 50.0 + 11.0 * index;
    std::vector<int> red(static_cast<size_t>(w));
    std::vector<int> blueAcross(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        red[size_t(x)] = int(40 + 160.0 * x / w);
        blueAcross[size_t(x)] = int((x - cx) * (x - cx) / (double(w) * w) * 180);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int band = int(30 * std::sin(y / period));
        const int green = int(60 + 140.0 * y / h);
        const int blueDown = int((y - cy) * (y - cy) / (double(w) * w) * 180);
        for (int x = 0; x < w; ++x) {
            state ^= state << 13; // xorshift32
            state ^= state >> 17;
            state ^= state << 5;
            const auto noise = [&](int shift) { return int((state >> shift) & 0xff) * NoiseAmplitude / 256; };
            const int r = red[size_t(x)] + band + noise(0) - NoiseAmplitude / 2;
            const int g = green + noise(8) - NoiseAmplitude / 2;
            const int b = 210 - blueAcross[size_t(x)] - blueDown + noise(16) - NoiseAmplitude / 2;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

bool encodeJpeg(const QImage& image, QByteArray& bytes, QString& error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PhotoQuality);
    if (!writer.write(image)) {
        error = QStringLiteral("cannot write a JPEG picture: %1").arg(writer.errorString());
        return false;
    }
    return true;
}

// Record FirstNumber of table s holds photo s, SecondNumber photo s + 1: the nine pictures of either search are
// the nine photos, each once, the same nine the decoder alone reads.
void storePhotos(const QString& dir, const std::vector<QByteArray>& photos)
{
    for (int section = 0; section < Sections; ++section) {
        const TableDef& table = TableSchema::table(SectionTables[size_t(section)]);
        Database db = TableFiles::openTable(dir, table.number, std::nullopt);
        WriteTransaction write(db);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (P%2, Pic%2) VALUES (?, ?)").arg(table.sqlTable).arg(section);
        Statement(db, sql).bind(1, FirstNumber).bind(2, photos[size_t(section)]).run();
        Statement(db, sql).bind(1, SecondNumber).bind(2, photos[size_t((section + 1) % Sections)]).run();
        write.commit();
    }
}

// One search as the search command ends it: the result record's picture keys posted at once. True when every
// frame then holds the picture of its new key at the size the frame shows it.
bool search(DataModule& module, const CurrentPictures& pictures, qint64 number, QString& error)
{
    Dataset* result = module.table(TableId::Result);
    result->edit();
    for (int section = 0; section < Sections; ++section)
        result->setField(QStringLiteral("P%1").arg(section), QVariant(number));
    result->post();
    for (int section = 0; section < Sections; ++section) {
        const int image = CurrentPictures::imageOfSection(section);
        if (!pictures.hasPicture(image) || pictures.pictureNumber(image) != number
            || pictures.picture(image).size() != pictures.layout(image).rect.size()) {
            error = QStringLiteral("after a search image %1 does not hold picture %2 at its frame's size")
                        .arg(image)
                        .arg(number);
            return false;
        }
    }
    return true;
}

// The decoder alone, as a viewer that knows it wants 1/`divisor` of each picture would call it.
bool decodeAll(const std::vector<QByteArray>& photos, int divisor, QString& error)
{
    const QSize wanted(PhotoSize.width() / divisor, PhotoSize.height() / divisor);
    for (const QByteArray& photo : photos) {
        QBuffer buffer;
        buffer.setData(photo);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        if (divisor > 1)
            reader.setScaledSize(wanted);
        QImage image;
        if (!reader.read(&image) || image.size() != wanted) {
            error = QStringLiteral("the JPEG decoder did not give a %1 x %2 picture: %3")
                        .arg(wanted.width())
                        .arg(wanted.height())
                        .arg(reader.errorString());
            return false;
        }
    }
    return true;
}

} // namespace

bool runPictureBench(QString& error)
{
    std::vector<QByteArray> photos;
    qint64 storedBytes = 0;
    {
        const Stopwatch made(Cpu::Process);
        for (int i = 0; i < Sections; ++i) {
            QByteArray bytes;
            if (!encodeJpeg(photograph(i), bytes, error))
                return false;
            storedBytes += bytes.size();
            photos.push_back(std::move(bytes));
        }
        std::printf("pictures: %d JPEGs of %d x %d at quality %d, %.2f MB each on average, made in %.1f s; each "
                    "picture table holds two of them\n",
                    Sections, PhotoSize.width(), PhotoSize.height(), PhotoQuality, storedBytes / 1e6 / Sections,
                    made.elapsed().wall);
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary directory: %1").arg(dir.errorString());
        return false;
    }
    std::vector<Times> searches;
    std::vector<Times> repeats;
    std::vector<Times> eighths;
    std::vector<Times> fulls;
    double peakAfterSearches = 0;
    try {
        TableFiles::create(dir.path(), std::nullopt);
        storePhotos(dir.path(), photos);

        DataModule module;
        module.setProgramDir(dir.path());
        module.setTablePassword(std::nullopt);
        CurrentPictures pictures;
        pictures.attach(&module);
        module.create();

        // The first search also loads the JPEG decoder and reads the files into the system's cache; not timed.
        bool ok = search(module, pictures, SecondNumber, error);
        for (int round = 0; ok && round < Rounds; ++round) {
            const Stopwatch searched(Cpu::Process);
            ok = search(module, pictures, round % 2 == 0 ? FirstNumber : SecondNumber, error);
            searches.push_back(searched.elapsed());
            // Between two searches, so that both figures of the ratio meet the same load on a shared machine.
            const Stopwatch decoded(Cpu::Process);
            ok = ok && decodeAll(photos, 8, error);
            eighths.push_back(decoded.elapsed());
        }
        // The same vehicle searched again: the keys stay, every picture table moves all the same, nothing is decoded.
        const qint64 last = (Rounds - 1) % 2 == 0 ? FirstNumber : SecondNumber;
        for (int round = 0; ok && round < Rounds; ++round) {
            const Stopwatch searched(Cpu::Process);
            ok = search(module, pictures, last, error);
            repeats.push_back(searched.elapsed());
        }
        peakAfterSearches = bench::maxRssMegabytes();
        for (int round = 0; ok && round < FullRounds; ++round) {
            const Stopwatch decoded(Cpu::Process);
            ok = decodeAll(photos, 1, error);
            fulls.push_back(decoded.elapsed());
        }
        module.destroy();
        if (!ok)
            return false;
    } catch (const StoreError& e) {
        error = e.message();
        return false;
    }

    const Spread search = spreadOf(searches);
    const Spread eighth = spreadOf(eighths);
    printSpread("search, 9 pictures to their frames", search, Rounds);
    printSpread("search again, the same 9 keys", spreadOf(repeats), Rounds);
    printSpread("decoder alone, 9 at full size", spreadOf(fulls), FullRounds);
    printSpread("decoder alone, 9 at 1/8 scale", eighth, Rounds);
    std::printf("search / 1/8-scale decode: %.2f wall, %.2f CPU best against best; %.2f wall, %.2f CPU median "
                "against median (aim <= %.1f)\n",
                search.best.wall / eighth.best.wall, search.best.cpu / eighth.best.cpu,
                search.median.wall / eighth.median.wall, search.median.cpu / eighth.median.cpu, Aim);
    std::printf("peak memory of the run (ru_maxrss): %.0f MB when the searches were done, %.0f MB after the full-size "
                "decodes\n",
                peakAfterSearches, bench::maxRssMegabytes());
    return true;
}

} // namespace karolix
