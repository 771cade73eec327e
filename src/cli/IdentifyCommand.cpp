#include "cli/IdentifyCommand.h"

#include "cli/IdentifyOutput.h"

#include "engine/EngineTexts.h"
#include "engine/Identify.h"
#include "engine/VinKeys.h"
#include "lang/LangTable.h"
#include "store/IniFile.h"
#include "store/Journal.h"
#include "store/JsonText.h"
#include "store/OrderedWorkers.h"
#include "store/ReferenceDump.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>

#include <poll.h>
#include <unistd.h>

namespace karolix {

namespace {

struct IdentifyArgs
{
    std::optional<quint16> lang;
    bool sortByName = false;
    bool json = false;
    bool fromStdin = false;
    QStringList vins;
};

std::optional<IdentifyArgs> parseArgs(const CliContext& context, const QStringList& args)
{
    IdentifyArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--json")) {
            parsed.json = true;
        } else if (bool failed = false; readLookupOption(context, args, i, parsed.lang, parsed.sortByName, failed)) {
            if (failed)
                return std::nullopt;
        } else if (arg == QLatin1String("-")) {
            parsed.fromStdin = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            context.error(QStringLiteral("unknown option %1 for identify (see karolix-cli --help)").arg(arg));
            return std::nullopt;
        } else {
            parsed.vins << arg;
        }
    }
    if (parsed.fromStdin == !parsed.vins.isEmpty()) {
        context.error(QStringLiteral("usage: karolix-cli [--data DIR] identify [--lang ru|es|pt|en] [--sort-by-name] "
                                     "[--json] VIN... | -"));
        return std::nullopt;
    }
    return parsed;
}

// The current local time, asked of the time zone only when the second has changed: a batch journals thousands of
// lookups a second.
class SecondClock
{
public:
    const QDateTime& now()
    {
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        if (ms / 1000 != m_second) {
            m_second = ms / 1000;
            m_now = QDateTime::fromMSecsSinceEpoch(m_second * 1000);
        }
        return m_now;
    }

private:
    qint64 m_second = -1;
    QDateTime m_now;
};

// Longer lines are no VIN typed wrong but some other text: they are refused without being echoed whole.
constexpr qsizetype kLongestEcho = 100;

// The VIN as typed, for an error message: control characters as escapes, so they neither cut nor garble the
// message, and a long text only by its start.
QString shownVin(QStringView typed, qint64 length)
{
    const QStringView head = length > kLongestEcho ? typed.left(20) : typed;
    QString shown;
    for (const QChar c : head) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return length > kLongestEcho ? shown + QStringLiteral("...") : shown;
}

QString refusalMessage(const QString& typed, qint64 length, const VinKeys::CellText& read)
{
    const QString shown = shownVin(typed, length);
    if (length > 17)
        return QStringLiteral("%1: a VIN has at most 17 characters, this one %2").arg(shown).arg(length);
    if (read.refusedChar.category() == QChar::Other_Control)
        return QStringLiteral("%1: position %2 holds the control character U+%3; a VIN has none")
            .arg(shown)
            .arg(read.refusedAt)
            .arg(read.refusedChar.unicode(), 4, 16, QLatin1Char('0'));
    return QStringLiteral("%1: position %2 holds '%3'; a VIN has no blank, I, O or Q")
        .arg(shown)
        .arg(read.refusedAt)
        .arg(read.refusedChar);
}

// The characters UTF-8 bytes hold: the bytes that begin one (no continuation byte), so that the count of a text
// cut anywhere is the sum of the counts of its parts.
qint64 utf8Characters(const char* bytes, qsizetype size)
{
    return std::count_if(bytes, bytes + size, [](char b) { return (b & 0xC0) != 0x80; });
}

// A run of lines of a batch, as read, and then what looking them up gave, in their order.
struct LookupPiece
{
    struct Line
    {
        qsizetype at;   // where its bytes begin in `bytes`
        qsizetype size; // how many of them were kept
        qint64 dropped; // characters of the line beyond those kept, when it was cut short
        bool cut;
    };
    struct Result
    {
        qsizetype outputEnd = 0; // where its lines end in `output`
        bool refused = false;
        bool identified = false;
        QString refusal;     // the error line of a refused VIN
        int journalled = -1; // the VIN of a lookup to journal, in `toJournal`
    };
    // The lines as they came, undecoded: the reading thread only finds where they end, and the threads looking
    // them up decode them.
    Utf8Buffer bytes;
    std::vector<Line> lines;
    // Lines of standard input lose their surrounding blanks, and blank ones are passed over; a VIN given as an
    // argument is looked up as typed.
    bool asTyped = false;
    std::vector<Result> results;
    // Apart from the results, as few lookups are journalled and a VIN's cells are large to move.
    std::vector<Cells> toJournal;
    Utf8Buffer output;
    // The part of `output` taken in order but not yet written.
    qsizetype heldFrom = 0;
    qsizetype heldTo = 0;

    void add(const QString& typed)
    {
        const QByteArray utf8 = typed.toUtf8();
        lines.push_back({bytes.size(), utf8.size(), 0, false});
        bytes.append(utf8);
    }
    // Empty again, keeping what it has allocated for the next piece.
    void clear()
    {
        bytes.clear();
        lines.clear();
        asTyped = false;
        results.clear();
        toJournal.clear();
        output.clear();
        heldFrom = heldTo = 0;
    }
};

// Standard input, line by line, read in large blocks. Only the start of a line is kept, so a line of any length
// costs no memory; and a stream that gives no newline for kLongestLine bytes is taken for no VIN list at all (such
// as /dev/zero), as nobody types a VIN list that way, and ends the reading.
class LineReader
{
public:
    enum class Read
    {
        Line,
        End,
        Endless
    };
    static constexpr qint64 kLongestLine = qint64(16) << 20;

    explicit LineReader(int fd) : m_fd(fd) {}

    // Appends one line without its newline to `bytes` (only its start, when it is long) and says where it is in
    // `lines`.
    Read next(Utf8Buffer& bytes, std::vector<LookupPiece::Line>& lines)
    {
        constexpr qsizetype keep = 4 * (kLongestEcho + 1);
        LookupPiece::Line line{bytes.size(), 0, 0, false};
        qint64 lineBytes = 0;
        bool any = false;
        for (;;) {
            if (m_at == m_end && !fill()) {
                if (any)
                    lines.push_back(line);
                return any ? Read::Line : Read::End;
            }
            any = true;
            const char* from = m_buffer + m_at;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', size_t(m_end - m_at)));
            const qsizetype run = newline ? qsizetype(newline - from) : m_end - m_at;
            const qsizetype kept = std::min(run, keep - line.size);
            if (kept > 0) {
                bytes.append(from, kept);
                line.size += kept;
            }
            line.cut = line.cut || kept < run;
            line.dropped += utf8Characters(from + kept, run - kept);
            lineBytes += run;
            m_at += run + (newline ? 1 : 0);
            if (newline) {
                lines.push_back(line);
                return Read::Line;
            }
            if (lineBytes > kLongestLine) {
                // Nothing of such a line is looked up: what it began with is no VIN.
                bytes.truncate(bytes.constData() + line.at);
                return Read::Endless;
            }
        }
    }

    // Whether the writer of a pipe has paused: nothing more came for `ms`. What has come so far is then worth
    // answering (and journalling) first.
    bool paused(int ms) const
    {
        if (m_at != m_end || m_ended)
            return false;
        pollfd ready{m_fd, POLLIN, 0};
        return ::poll(&ready, 1, ms) == 0;
    }

private:
    bool fill()
    {
        if (m_ended)
            return false;
        for (;;) {
            const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
            if (got < 0 && errno == EINTR)
                continue;
            m_at = 0;
            m_end = got > 0 ? qsizetype(got) : 0;
            m_ended = got <= 0;
            return got > 0;
        }
    }

    int m_fd;
    char m_buffer[1 << 16];
    qsizetype m_at = 0;
    qsizetype m_end = 0;
    bool m_ended = false;
};

// Lines a piece holds: enough that handing it to another thread costs nothing against its lookups, few enough that
// several in flight stay small.
constexpr size_t kPieceLines = 2048;
// Pieces given to the looking-up threads and not yet taken back. While this thread commits a group of the journal
// (some thousands of entries, and four syncs) they go on with what they were given: with four, they ran out and
// waited for it at every group.
constexpr int kPiecesInFlight = 16;
// A batch whose lines are refused this many times in a row is no VIN list (a binary file, the wrong column of a
// table): a script is better served by one clear stop than by a flood of error lines.
constexpr int kMostRefusedInARow = 1000;

void lookUpPiece(LookupPiece& piece, const ReferenceSet& reference, const Options& options,
                 const IdentifyOutput& writer)
{
    piece.results.reserve(piece.lines.size());
    piece.output.reserve(qsizetype(piece.lines.size()) * 700);
    for (const LookupPiece::Line& line : piece.lines) {
        const char* bytes = piece.bytes.constData() + line.at;
        qsizetype size = line.size;
        // Nearly every line is ASCII: it is trimmed and read as the bytes it is, and a string made of it only
        // for an error message. Its blanks are those QString::trimmed takes off.
        const bool ascii = !line.cut && std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; });
        QString typed;
        if (ascii) {
            auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
            if (!piece.asTyped) {
                while (size > 0 && blank(bytes[size - 1]))
                    --size;
                while (size > 0 && blank(*bytes)) {
                    ++bytes;
                    --size;
                }
                if (size == 0)
                    continue;
            }
        } else {
            typed = QString::fromUtf8(bytes, size);
            if (!piece.asTyped) {
                typed = typed.trimmed();
                if (typed.isEmpty())
                    continue;
            }
        }
        // A line cut short is too long whatever blanks it ends with.
        const qint64 length = line.cut ? utf8Characters(piece.bytes.constData() + line.at, line.size) + line.dropped
                              : ascii  ? size
                                       : typed.size();
        LookupPiece::Result result;
        // Initialised, not assigned: it is seventeen strings.
        VinKeys::CellText read = length > 17 ? VinKeys::CellText()
                                 : ascii     ? VinKeys::readVin(QLatin1StringView(bytes, size))
                                             : VinKeys::readVin(typed);
        if (length > 17 || read.refusedAt != 0) {
            result.refused = true;
            result.refusal = refusalMessage(ascii ? QString::fromLatin1(bytes, size) : typed, length, read);
        } else {
            const Outcome outcome = identify(reference, read.cells, options);
            writer.append(piece.output, read.cells, outcome);
            result.identified = outcome.identified;
            if (outcome.journal) {
                result.journalled = int(piece.toJournal.size());
                piece.toJournal.push_back(std::move(read.cells));
            }
        }
        result.outputEnd = piece.output.size();
        piece.results.push_back(std::move(result));
    }
}

} // namespace

std::optional<quint16> languageOption(const QString& value)
{
    static const std::map<QString, quint16> languages = {
        {QStringLiteral("ru"), LangCode::Russian},
        {QStringLiteral("es"), LangCode::Spanish},
        {QStringLiteral("pt"), LangCode::Portuguese},
        {QStringLiteral("en"), LangCode::English},
    };
    const auto found = languages.find(value);
    return found == languages.end() ? std::nullopt : std::optional<quint16>(found->second);
}

bool readLookupOption(const CliContext& context, const QStringList& args, qsizetype& i, std::optional<quint16>& lang,
                      bool& sortByName, bool& failed)
{
    failed = false;
    if (args[i] == QLatin1String("--sort-by-name")) {
        sortByName = true;
        return true;
    }
    if (args[i] != QLatin1String("--lang"))
        return false;
    lang = i + 1 < args.size() ? languageOption(args[i + 1]) : std::nullopt;
    if (!lang) {
        context.error(QStringLiteral("--lang takes ru, es, pt or en"));
        failed = true;
    }
    ++i;
    return true;
}

QString vinRefusal(const QString& typed)
{
    const VinKeys::CellText read = VinKeys::readVin(typed.size() > kLongestEcho ? QString() : typed);
    if (typed.size() > 17 || read.refusedAt != 0)
        return refusalMessage(typed, typed.size(), read);
    return QString();
}

int runIdentify(const CliContext& context, const QStringList& args)
{
    const std::optional<IdentifyArgs> parsed = parseArgs(context, args);
    if (!parsed)
        return CliExit::Usage;

    // The journal is opened beside the reference files, each file on a thread of its own: on an encrypted set
    // every opening derives its key, slowly by design, and the cores can do that side by side. The reference's
    // errors come first, as they would in turn.
    std::future<Journal> journalOpened =
        std::async(std::launch::async, [&] { return Journal::open(context.dataDir, context.password); });
    ReferenceData data;
    try {
        data = ReferenceDump::readEachFile(context.dataDir, context.password);
    } catch (const StoreError&) {
        journalOpened.wait();
        throw;
    }
    Journal journal = journalOpened.get();
    JournalBatch batch(journal);
    auto reference = std::make_unique<const ReferenceSet>(
        ReferenceSet::build(std::move(data.manufacturers), data.classes, std::move(data.codes)));

    Options options;
    // Without --lang, the language the desktop program would speak in this directory; 1 when Karo.ini cannot be read.
    QString unreadable;
    options.langCode = parsed->lang.value_or(readStoredLanguage(context.dataDir, &unreadable).value_or(LangCode::None));
    options.sortByName = parsed->sortByName;
    // Asked once: a batch would otherwise ask the clock at every model year it reads.
    options.currentYear = QDate::currentDate().year();
    // Each outcome is formatted as soon as it is known, long before the set goes.
    options.borrowTexts = true;
    const IdentifyOutput writer(*reference, parsed->json, options.langCode, options.currentYear);

    int status = CliExit::Ok;
    SecondClock clock;
    // Pieces whose output has been taken in order and waits to be written, oldest first; the last may still be
    // being taken. Written pieces are kept for reuse, so that a batch does not allocate (and the kernel clear) a
    // megabyte of output buffer for every two thousand lines.
    std::deque<std::unique_ptr<LookupPiece>> held;
    qsizetype heldBytes = 0;
    std::vector<std::unique_ptr<LookupPiece>> spare;
    auto newPiece = [&] {
        if (spare.empty())
            return std::make_unique<LookupPiece>();
        std::unique_ptr<LookupPiece> piece = std::move(spare.back());
        spare.pop_back();
        piece->clear();
        return piece;
    };
    // A line saying "journaled": true goes out only once its entry is committed: a batch that dies in between
    // must not have reported a lookup as journaled that never was.
    auto printCommitted = [&] {
        batch.flush();
        for (const std::unique_ptr<LookupPiece>& piece : held) {
            // An empty range may have no storage behind it, and fwrite takes no null pointer even for nothing.
            if (piece->heldTo > piece->heldFrom)
                std::fwrite(piece->output.constData() + piece->heldFrom, 1, size_t(piece->heldTo - piece->heldFrom),
                            context.out);
            piece->heldFrom = piece->heldTo;
        }
        heldBytes = 0;
        while (held.size() > 1) {
            if (spare.size() < kPiecesInFlight)
                spare.push_back(std::move(held.front()));
            held.pop_front();
        }
    };
    // The last commit and output, once every lookup is done. The command ends the process, and what the lookups
    // needed (the set and the pieces' buffers, tens of megabytes of small allocations) is left for the process's end
    // to take back at once: freeing it piece by piece took a tenth of a single lookup on a large set. It stays
    // reachable, so that a leak checker does not count it.
    auto finish = [&] {
        // volatile: a store nothing reads back is kept all the same.
        [[maybe_unused]] static std::unique_ptr<const ReferenceSet>* volatile keptSet = nullptr;
        [[maybe_unused]] static std::vector<std::unique_ptr<LookupPiece>>* volatile keptPieces = nullptr;
        keptSet = new std::unique_ptr<const ReferenceSet>(std::move(reference));
        keptPieces = new std::vector<std::unique_ptr<LookupPiece>>(std::move(spare));
        printCommitted();
    };
    int refusedInARow = 0;
    // Journals, counts and prints what a piece gave, in its order; false once the input is taken for no VIN list.
    auto take = [&](std::unique_ptr<LookupPiece> taken) {
        held.push_back(std::move(taken));
        LookupPiece& piece = *held.back();
        for (LookupPiece::Result& result : piece.results) {
            if (result.refused) {
                printCommitted();
                context.error(result.refusal);
                status = CliExit::Usage;
                if (++refusedInARow == kMostRefusedInARow) {
                    context.error(QStringLiteral("%1 lines in a row were no VIN: standard input holds no VIN list, "
                                                 "and the rest of it is not read")
                                      .arg(kMostRefusedInARow));
                    return false;
                }
                piece.heldFrom = piece.heldTo = result.outputEnd;
                continue;
            }
            refusedInARow = 0;
            if (result.journalled >= 0) {
                JournalEntry entry = JournalEntry::lookup(QStringList(), QString(), clock.now());
                Cells& cells = piece.toJournal[size_t(result.journalled)];
                std::move(cells.begin(), cells.end(), entry.cells.begin());
                batch.add(std::move(entry));
            }
            if (!result.identified && status == CliExit::Ok)
                status = CliExit::NotIdentified;
            heldBytes += result.outputEnd - piece.heldTo;
            piece.heldTo = result.outputEnd;
            // The batch commits by itself every few thousand entries or second; waiting for that keeps its groups
            // large, up to a bound on what is held back (a group's worth of lines and more).
            if (heldBytes > 1 << 16 && (batch.pending() == 0 || heldBytes > 1 << 24))
                printCommitted();
        }
        return true;
    };

    if (!parsed->fromStdin) {
        auto piece = std::make_unique<LookupPiece>();
        piece->asTyped = true;
        for (const QString& typed : parsed->vins)
            piece->add(typed);
        lookUpPiece(*piece, *reference, options, writer);
        take(std::move(piece));
        finish();
        return status;
    }

    // One VIN a line. A person typing at a terminal sees each answer (and its journal entry) at once; a pipe gets
    // its output in large writes and its journal in groups, and a large batch is looked up on two more threads
    // while this one reads, journals and writes, every piece taken in the order it was read.
    const bool interactive = isatty(fileno(stdin)) != 0;
    LineReader reader(fileno(stdin));
    std::unique_ptr<OrderedWorkers<LookupPiece>> workers;
    std::unique_ptr<LookupPiece> piece = newPiece();
    bool going = true;
    // Hands the piece read so far on: to the workers once the input has shown itself a large batch, else looked up
    // here, as a few VINs are not worth a thread.
    auto handOn = [&](bool large) {
        if (large && !workers)
            workers = std::make_unique<OrderedWorkers<LookupPiece>>(2, kPiecesInFlight, [&](LookupPiece& p) {
                lookUpPiece(p, *reference, options, writer);
            });
        if (!workers) {
            lookUpPiece(*piece, *reference, options, writer);
            going = take(std::move(piece));
        } else {
            while (going && workers->full())
                going = take(workers->takeOldest());
            workers->give(std::move(piece));
        }
        piece = newPiece();
    };
    auto drain = [&] {
        while (workers && going && !workers->empty())
            going = take(workers->takeOldest());
    };
    while (going) {
        const LineReader::Read read = reader.next(piece->bytes, piece->lines);
        if (read == LineReader::Read::End)
            break;
        if (read == LineReader::Read::Endless) {
            handOn(false);
            drain();
            if (going) {
                printCommitted();
                context.error(QStringLiteral("standard input holds no newline in %1 MiB: it is no VIN list, and "
                                             "the rest of it is not read")
                                  .arg(LineReader::kLongestLine >> 20));
                status = CliExit::Usage;
            }
            going = false;
            break;
        }
        if (interactive) {
            handOn(false);
            printCommitted(); // a person may pause for minutes: the journal should not wait with them
            std::fflush(context.out);
        } else if (piece->lines.size() >= kPieceLines) {
            handOn(true);
        } else if (reader.paused(50)) {
            // Lines that trickle in through a pipe (a scanner, a script feeding VINs as it finds them) are
            // answered and journalled as they come, not held back for a piece to fill or for more output.
            handOn(false);
            drain();
            if (going) {
                printCommitted();
                std::fflush(context.out);
            }
        }
    }
    if (going && !piece->lines.empty())
        handOn(false);
    drain();
    workers.reset();
    finish();
    return status;
}

} // namespace karolix
