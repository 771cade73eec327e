#include "cli/AdminCommands.h"

#include "store/BlobKind.h"
#include "store/Journal.h"
#include "store/JsonText.h"
#include "store/ReferenceConnection.h"
#include "store/ReferenceDump.h"
#include "store/Rekey.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"

#include <QDir>

namespace karolix {

namespace {

bool expectArgs(const CliContext& context, const QStringList& args, int count, const char* usage)
{
    if (args.size() == count)
        return true;
    context.error(QStringLiteral("usage: karolix-cli [--data DIR] %1").arg(QLatin1String(usage)));
    return false;
}

// The cells of a journal record as one word: an empty cell inside shows as '_', empty cells at the end are left
// out, so the marks read BEGIN and END.
QString cellsText(const std::array<QString, 17>& cells)
{
    QString text;
    for (const QString& cell : cells)
        text += cell.isEmpty() ? QStringLiteral("_") : cell;
    while (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return text;
}

// Picture table 9 holds the engine page as rich text; the others say what they are in their first bytes.
QString pictureExtension(int section, const QByteArray& bytes)
{
    if (section == 9)
        return QStringLiteral("rtf");
    switch (blobKind(bytes)) {
    case BlobKind::Bitmap:
        return QStringLiteral("bmp");
    case BlobKind::Png:
        return QStringLiteral("png");
    case BlobKind::Jpeg:
        break;
    }
    return QStringLiteral("jpg");
}

} // namespace

int runImport(const CliContext& context, const QStringList& args)
{
    if (!expectArgs(context, args, 1, "import PATH"))
        return CliExit::Usage;
    // Validate the whole file before opening the tables, so a bad dump never touches them.
    const ReferenceData data = ReferenceDump::load(args.first());
    ReferenceDump::replaceAll(context.dataDir, context.password, data);
    if (data.withPictures)
        context.println(QStringLiteral("Imported %1 manufacturers, %2 classes, %3 codes and %4 pictures")
                            .arg(data.manufacturers.size())
                            .arg(data.classes.size())
                            .arg(data.codes.size())
                            .arg(data.pictures.size()));
    else
        context.println(QStringLiteral("Imported %1 manufacturers, %2 classes and %3 codes; the dump carries no "
                                       "pictures, so the picture tables were left as they were")
                            .arg(data.manufacturers.size())
                            .arg(data.classes.size())
                            .arg(data.codes.size()));
    return CliExit::Ok;
}

int runExport(const CliContext& context, const QStringList& args)
{
    if (!expectArgs(context, args, 1, "export DIR"))
        return CliExit::Usage;
    ReferenceConnection connection = TableFiles::openReference(context.dataDir, context.password);
    ReferenceData data = ReferenceDump::read(connection);
    int unreachable = 0;
    data.withPictures = true;
    data.pictures = ReferenceDump::readPictures(context.dataDir, context.password, &unreachable);
    ReferenceDump::save(args.first(), data, pictureExtension);
    context.println(QStringLiteral("Exported %1 manufacturers, %2 classes, %3 codes and %4 pictures to %5")
                        .arg(data.manufacturers.size())
                        .arg(data.classes.size())
                        .arg(data.codes.size())
                        .arg(data.pictures.size())
                        .arg(QDir(args.first()).filePath(QLatin1String(ReferenceDump::FileName))));
    if (unreachable > 0)
        context.error(QStringLiteral("left out %1 picture records that no result can show: without a number, or "
                                     "after the first record of the same number")
                          .arg(unreachable));
    return CliExit::Ok;
}

int runJournal(const CliContext& context, const QStringList& args)
{
    const bool json = args == QStringList{QStringLiteral("--json")};
    if (!json && !expectArgs(context, args, 0, "journal [--json]"))
        return CliExit::Usage;
    Journal journal = Journal::open(context.dataDir, context.password);
    for (const JournalEntry& entry : journal.entries()) {
        if (!json) {
            context.println(entry.date + QLatin1Char('\t') + entry.time + QLatin1Char('\t') + entry.password
                            + QLatin1Char('\t') + cellsText(entry.cells));
            continue;
        }
        QString line = QStringLiteral("{\"Date\": %1, \"Time\": %2, \"Password\": %3")
                           .arg(jsonString(entry.date), jsonString(entry.time), jsonString(entry.password));
        for (int k = 0; k < 17; ++k)
            line += QStringLiteral(", \"C%1\": %2").arg(k + 1).arg(jsonString(entry.cells[k]));
        context.println(line + QLatin1Char('}'));
    }
    return CliExit::Ok;
}

int runRekey(const CliContext& context, const QStringList& args)
{
    if (!expectArgs(context, args, 0, "rekey"))
        return CliExit::Usage;
    if (!qEnvironmentVariableIsSet("KAROLIX_NEW_TABLE_PASSWORD")) {
        context.error(QStringLiteral("set KAROLIX_NEW_TABLE_PASSWORD to the new table password (empty for unencrypted "
                                     "table files) and run rekey again; nothing was changed"));
        return CliExit::Usage;
    }
    const QString newPassword = qEnvironmentVariable("KAROLIX_NEW_TABLE_PASSWORD");
    Rekey::run(context.dataDir, context.password, newPassword, {}, QStringLiteral("karolix-cli rekey"));
    context.println(newPassword.isEmpty()
                        ? QStringLiteral("The seventeen table files are now unencrypted. Remove the table password "
                                         "setting (KAROLIX_TABLE_PASSWORD or table-password in karolix.conf).")
                        : QStringLiteral("The seventeen table files now use the new password. Make it the table "
                                         "password setting (KAROLIX_TABLE_PASSWORD or table-password in "
                                         "karolix.conf) before the next start."));
    return CliExit::Ok;
}

} // namespace karolix
