#include "cli/ReportCommand.h"

#include "cli/IdentifyCommand.h"

#include "engine/Identify.h"
#include "engine/LangCode.h"
#include "engine/VinKeys.h"
#include "pictures/BlobPicture.h"
#include "pictures/CurrentPictures.h"
#include "reports/Report.h"
#include "store/IniFile.h"
#include "store/Journal.h"
#include "store/ReferenceConnection.h"
#include "store/ReferenceDump.h"
#include "store/Sqlite.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QDateTime>
#include <QPdfWriter>
#include <QSaveFile>

namespace karolix {

namespace {

const char* const kReportUsage =
    "usage: karolix-cli [--data DIR] report description|marking [--lang ru|es|pt|en] [--sort-by-name] "
    "--out FILE.pdf VIN";

struct ReportArgs
{
    bool marking = false;
    std::optional<quint16> lang;
    bool sortByName = false;
    QString out;
    QString vin;
};

std::optional<ReportArgs> parseArgs(const CliContext& context, const QStringList& args)
{
    ReportArgs parsed;
    bool kindGiven = false;
    bool vinGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (bool failed = false; readLookupOption(context, args, i, parsed.lang, parsed.sortByName, failed)) {
            if (failed)
                return std::nullopt;
        } else if (arg == QLatin1String("--out")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                context.error(QStringLiteral("--out needs the PDF file to write"));
                return std::nullopt;
            }
            parsed.out = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            context.error(QStringLiteral("unknown option %1 for report (see karolix-cli --help)").arg(arg));
            return std::nullopt;
        } else if (!kindGiven) {
            if (arg != QLatin1String("description") && arg != QLatin1String("marking")) {
                context.error(QStringLiteral("unknown report %1: description or marking").arg(arg));
                return std::nullopt;
            }
            parsed.marking = arg == QLatin1String("marking");
            kindGiven = true;
        } else if (!vinGiven) {
            parsed.vin = arg;
            vinGiven = true;
        } else {
            context.error(QString::fromLatin1(kReportUsage));
            return std::nullopt;
        }
    }
    if (!kindGiven || !vinGiven || parsed.out.isEmpty()) {
        context.error(QString::fromLatin1(kReportUsage));
        return std::nullopt;
    }
    return parsed;
}

// The stored picture of each picture number of the result, as the program's current pictures would hold it, at
// full size for printing. A picture that cannot be read is said on the error stream; the report prints without it.
void loadPictures(const CliContext& context, const ResultRecord& result, ReportContent& content)
{
    constexpr TableId tables[] = {TableId::Pic0, TableId::Pic1, TableId::Pic2, TableId::Pic3, TableId::Pic4,
                                  TableId::Pic5, TableId::Pic6, TableId::Pic7, TableId::Pic8};
    for (int section = 0; section < CurrentPictures::ImageCount; ++section) {
        const std::optional<qint32> number = result.P[size_t(section)];
        if (!number)
            continue;
        const TableDef& table = TableSchema::table(tables[section]);
        Database db = TableFiles::openTable(context.dataDir, table.number, context.password);
        Statement select(db, QStringLiteral("SELECT Pic%1 FROM %2 WHERE P%1 = ? ORDER BY rowid LIMIT 1")
                                 .arg(section)
                                 .arg(table.sqlTable));
        select.bind(1, qint64(*number));
        if (!select.step())
            continue;
        const BlobPicture picture = LoadBlobPicture(select.blob(0));
        if (!picture.error.isEmpty())
            context.error(QStringLiteral("picture %1 of picture table %2 (%3) is left out: %4")
                              .arg(*number)
                              .arg(section)
                              .arg(table.fileName, picture.error));
        content.images[size_t(CurrentPictures::imageOfSection(section))] = picture.image;
    }
}

} // namespace

int runReport(const CliContext& context, const QStringList& args)
{
    const std::optional<ReportArgs> parsed = parseArgs(context, args);
    if (!parsed)
        return CliExit::Usage;

    const VinKeys::CellText read = VinKeys::readVin(parsed->vin);
    if (read.length > 17 || read.refusedAt != 0) {
        context.error(
            read.length > 17
                ? QStringLiteral("%1: a VIN has at most 17 characters, this one %2").arg(parsed->vin).arg(read.length)
                : QStringLiteral("%1: position %2 holds '%3'; a VIN has no blank, I, O or Q")
                      .arg(parsed->vin)
                      .arg(read.refusedAt)
                      .arg(read.refusedChar));
        return CliExit::Usage;
    }

    ReferenceConnection connection = TableFiles::openReference(context.dataDir, context.password);
    ReferenceData data = ReferenceDump::read(connection);
    const ReferenceSet reference =
        ReferenceSet::build(std::move(data.manufacturers), data.classes, std::move(data.codes));
    Options options;
    options.langCode = parsed->lang.value_or(readStoredLanguage(context.dataDir, nullptr).value_or(LangCode::None));
    options.sortByName = parsed->sortByName;
    const Outcome outcome = identify(reference, read.cells, options);
    // Journalled as the same lookup by identify or at the desk would be.
    if (outcome.journal) {
        Journal journal = Journal::open(context.dataDir, context.password);
        journal.append(JournalEntry::lookup(QStringList(read.cells.begin(), read.cells.end()), QString(),
                                            QDateTime::currentDateTime()));
    }
    if (!outcome.identified) {
        context.error(QStringLiteral("%1: not identified; no report written").arg(parsed->vin));
        return CliExit::NotIdentified;
    }

    ReportContent content;
    for (int c = 0; c < 17; ++c)
        content.cells[size_t(c)] = read.cells[size_t(c)];
    content.result = outcome.result;
    Report report(parsed->marking ? markingReportDesign() : descriptionReportDesign(),
                  parsed->marking ? LangWindow::MarkingReport : LangWindow::DescriptionReport);
    if (report.printsPictures())
        loadPictures(context, outcome.result, content);
    report.applyLanguage(options.langCode);

    // Written aside and put in place whole: a reader never sees half a report, and a failure leaves any earlier
    // file of that name as it was.
    QSaveFile file(parsed->out);
    if (!file.open(QIODevice::WriteOnly)) {
        context.error(QStringLiteral("%1: cannot write the report there (%2)").arg(parsed->out, file.errorString()));
        return CliExit::Usage;
    }
    bool printed = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("Karolix"));
        printed = report.print(writer, content);
    }
    if (!printed || !file.commit()) {
        context.error(QStringLiteral("%1: cannot write the report there (%2)").arg(parsed->out, file.errorString()));
        return CliExit::Usage;
    }
    return CliExit::Ok;
}

} // namespace karolix
