#include "cli/AdminCommands.h"
#include "cli/CliContext.h"
#include "cli/IdentifyCommand.h"
#include "cli/InitCommand.h"
#ifdef KAROLIX_CLI_WITH_REPORT
#include "cli/ReportCommand.h"
#endif
#include "karolix/Version.h"
#include "store/DirectoryLock.h"
#include "store/Sqlite.h"
#include "store/StoreError.h"
#include "store/TablePassword.h"

#include <QCoreApplication>
#include <QDir>
#ifdef KAROLIX_CLI_WITH_REPORT
#include <QGuiApplication>
#endif

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <climits>
#include <unistd.h>

using namespace karolix;

namespace {

const char* const kUsage = R"(Usage: karolix-cli [--data DIR] COMMAND ...

Works on the Karolix database directory DIR (default: the current directory).

Commands:
  init [--reference world|sample|none]
                          create the seventeen table files, lay in the
                          bundled header picture and import a bundled
                          reference set (default: world, every known WMI)
  import PATH             replace the reference tables from a dump: a directory
                          holding reference.json, or a .json file
  export DIR              write the reference tables to DIR/reference.json
  identify [--lang ru|es|pt|en] [--sort-by-name] [--json] VIN... | -
                          identify each VIN, or one VIN a line from standard
                          input with -; failed and warned lookups are journalled
  report description|marking [--lang ru|es|pt|en] [--sort-by-name]
         --out FILE.pdf VIN
                          identify the VIN as identify does and write its
                          description report or marking report (with the
                          stored pictures) as PDF; nothing is written when
                          the VIN is not identified
  journal [--json]        print the journal
  rekey                   give every table file the password in
                          KAROLIX_NEW_TABLE_PASSWORD (empty: no encryption)

Options:
  --data DIR              the database directory
  --help                  show this help and exit
  --version               show the version and exit

The table password is taken from KAROLIX_TABLE_PASSWORD, else from the key
table-password of $XDG_CONFIG_HOME/karolix/karolix.conf; empty or absent means
unencrypted table files.

Exit status: 0 on success; 1 when identify or report could not identify a VIN;
2 for a usage error, a database that cannot be opened or a file that cannot be
written.
)";

#ifndef KAROLIX_CLI_WITH_REPORT
// karolix-cli-report, the tool with reports in, started in this one's place with the same arguments: it answers
// as this one would. Returns only when it cannot be started.
int startReportTool(char* argv[])
{
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string tool = "karolix-cli-report";
    if (size > 0) {
        const std::string path(self, size_t(size));
        tool = path.substr(0, path.rfind('/') + 1) + tool;
    }
    ::execv(tool.c_str(), argv);
    const int error = errno;
    std::fprintf(stderr,
                 "karolix-cli: reports are written by %s, which could not be started (%s); install Karolix again\n",
                 tool.c_str(), std::strerror(error));
    return CliExit::Usage;
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    // Reports lay out text, which needs the font database of a GUI application; no window is ever shown, so no
    // display is needed either.
    bool reports = false;
    for (int i = 1; i < argc; ++i)
        reports = reports || std::strcmp(argv[i], "report") == 0;
#ifdef KAROLIX_CLI_WITH_REPORT
    if (reports)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        reports ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
#else
    if (reports)
        return startReportTool(argv);
    auto application = std::make_unique<QCoreApplication>(argc, argv);
#endif
    QCoreApplication& app = *application;
    QStringList args = app.arguments().mid(1);
    CliContext context;
    context.dataDir = QDir::currentPath();

    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return CliExit::Ok;
        }
        if (option == QLatin1String("--version")) {
            std::printf("karolix-cli %s\n", KAROLIX_VERSION);
            return CliExit::Ok;
        }
        if (option == QLatin1String("--data")) {
            if (args.isEmpty()) {
                context.error(QStringLiteral("--data needs a directory (see karolix-cli --help)"));
                return CliExit::Usage;
            }
            context.dataDir = args.takeFirst();
            continue;
        }
        context.error(QStringLiteral("unknown option %1 (see karolix-cli --help)").arg(option));
        return CliExit::Usage;
    }
    if (args.isEmpty()) {
        context.error(QStringLiteral("no command given (see karolix-cli --help)"));
        return CliExit::Usage;
    }

    const std::map<QString, std::function<int(const CliContext&, const QStringList&)>> commands = {
        {QStringLiteral("init"), runInit},       {QStringLiteral("import"), runImport},
        {QStringLiteral("export"), runExport},   {QStringLiteral("identify"), runIdentify},
        {QStringLiteral("journal"), runJournal}, {QStringLiteral("rekey"), runRekey},
#ifdef KAROLIX_CLI_WITH_REPORT
        {QStringLiteral("report"), runReport},
#endif
    };
    const QString name = args.takeFirst();
    const auto command = commands.find(name);
    if (command == commands.end()) {
        context.error(QStringLiteral("unknown command %1 (see karolix-cli --help)").arg(name));
        return CliExit::Usage;
    }
    // A batch in a script may wait on a lock for seconds; whoever watches its error stream learns on what.
    Database::setWaitNotice([&context](const QString& text) { context.error(text); });
    try {
        context.password = TablePassword::load();
        // Held for the whole command, so a rekey never swaps a file under a batch that reads or journals in it.
        // init makes a directory nobody uses yet; rekey takes the lock exclusive itself.
        DirectoryLock directory;
        if (name != QLatin1String("init") && name != QLatin1String("rekey")) {
            directory = DirectoryLock::acquire(context.dataDir, DirectoryLock::Mode::Shared,
                                               DirectoryLock::DefaultWaitMs, QStringLiteral("karolix-cli ") + name);
            if (directory.finishedSwap())
                context.error(QStringLiteral("finished a change of the table password that was cut short in %1; "
                                             "the table files now use the new password")
                                  .arg(QDir::toNativeSeparators(context.dataDir)));
        }
        const int status = command->second(context, args);
        // Output lost to a full disk must not pass for success.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            context.error(QStringLiteral("cannot write the standard output (%1); nothing more was written")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return CliExit::Usage;
        }
        return status;
    } catch (const StoreError& e) {
        // Only here is it known where a wrong password came from, and so which setting to correct.
        const bool wrongPassword =
            e.kind() == StoreError::Kind::WrongPassword && context.password && !context.password->isEmpty();
        const QString setting =
            qEnvironmentVariableIsSet(TablePassword::EnvironmentVariable)
                ? QLatin1String(TablePassword::EnvironmentVariable)
                : QStringLiteral("table-password in %1").arg(QDir::toNativeSeparators(TablePassword::configFilePath()));
        context.error(wrongPassword ? QStringLiteral("%1; correct %2").arg(e.message(), setting) : e.message());
        return CliExit::Usage;
    }
}
