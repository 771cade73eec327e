#include "bench/BatchBench.h"

#include "bench/SyntheticReference.h"
#include "bench/Timing.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace karolix {

namespace {

constexpr int Rounds = 5;
// Not a secret: the bench makes the set and throws it away.
constexpr const char* BenchPassword = "karolix-bench table password";

struct Run : bench::Times
{
    qint64 outputBytes = 0;
    int status = -1;
};

// The tool run with stdin and stdout on files and its own CPU time from wait4, which QProcess does not give.
Run spawn(const QString& cli, const QStringList& args, const QString& password, const QString& input,
          const QString& output, QString& error)
{
    std::vector<std::string> words{cli.toStdString()};
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "KAROLIX_TABLE_PASSWORD=", 23) != 0)
            environment.emplace_back(*variable);
    }
    if (!password.isEmpty())
        environment.push_back("KAROLIX_TABLE_PASSWORD=" + password.toStdString());
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string in = input.isEmpty() ? std::string("/dev/null") : input.toStdString();
    const std::string out = output.isEmpty() ? std::string("/dev/null") : output.toStdString();
    posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    Run run;
    const auto start = bench::Clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        error = QStringLiteral("cannot start %1: %2").arg(cli, QString::fromLocal8Bit(std::strerror(failed)));
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        error = QStringLiteral("lost %1 while it ran").arg(cli);
        return run;
    }
    run.wall = bench::secondsSince(start);
    run.cpu = bench::cpuSecondsOf(usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!output.isEmpty())
        run.outputBytes = QFileInfo(output).size();
    // 1 is the status of a batch in which some VIN was not identified, as the synthetic ones partly are.
    if (run.status != 0 && run.status != 1)
        error = QStringLiteral("%1 %2 failed with status %3").arg(cli, args.join(u' ')).arg(run.status);
    return run;
}

// A fresh set under `password` (empty: plain files), made from the dump by the tool itself; its directory.
QString makeSet(const QString& cli, const QTemporaryDir& work, const QString& password, QString& error)
{
    const QString db = work.filePath(password.isEmpty() ? QStringLiteral("plain") : QStringLiteral("encrypted"));
    if (!QDir().mkpath(db)) {
        error = QStringLiteral("cannot make %1").arg(db);
        return db;
    }
    const QStringList data{QStringLiteral("--data"), db};
    spawn(cli, data + QStringList{QStringLiteral("init"), QStringLiteral("--reference"), QStringLiteral("none")},
          password, {}, {}, error);
    if (error.isEmpty())
        spawn(cli, data + QStringList{QStringLiteral("import"), work.filePath(QStringLiteral("dump"))}, password, {},
              {}, error);
    return db;
}

// One run of the batch over the VINs on the set in `db`, kept when it is the best so far.
void timeBatch(const QString& cli, const QTemporaryDir& work, const QString& db, const QString& password, bool first,
               Run& best, QString& error)
{
    const Run run =
        spawn(cli,
              {QStringLiteral("--data"), db, QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("-")},
              password, work.filePath(QStringLiteral("vins.txt")), work.filePath(QStringLiteral("output.json")), error);
    bench::keepBest(best, run, first);
    best.outputBytes = run.outputBytes;
}

} // namespace

bool runBatchBench(const QString& cli, const ReferenceData& data, const std::vector<Cells>& vins, QString& error)
{
    QTemporaryDir work;
    try {
        ReferenceDump::save(work.filePath(QStringLiteral("dump")), data);
    } catch (const StoreError& e) {
        error = e.message();
        return false;
    }
    const QByteArray text = SyntheticReference::vinLines(vins);
    QFile file(work.filePath(QStringLiteral("vins.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();

    const QString password = QString::fromLatin1(BenchPassword);
    const QString plainSet = makeSet(cli, work, QString(), error);
    const QString encryptedSet = error.isEmpty() ? makeSet(cli, work, password, error) : QString();
    Run plain;
    Run encrypted;
    // Plain and encrypted take turns: the machine is shared and its speed changes within seconds, and a change
    // between a block of plain runs and a block of encrypted ones weighed on their ratio alone.
    for (int round = 0; round < Rounds && error.isEmpty(); ++round) {
        timeBatch(cli, work, plainSet, QString(), round == 0, plain, error);
        if (error.isEmpty())
            timeBatch(cli, work, encryptedSet, password, round == 0, encrypted, error);
    }
    if (!error.isEmpty())
        return false;
    const double count = double(vins.size());
    auto print = [&](const char* label, const Run& run) {
        std::printf("identify --json - %-9s %zu VINs end to end: %.3f s wall, %.3f s CPU (%.0f VINs/s wall), "
                    "%.1f MB out at %.1f MB/s wall, best of %d\n",
                    label, vins.size(), run.wall, run.cpu, count / run.wall, double(run.outputBytes) / 1e6,
                    double(run.outputBytes) / 1e6 / run.wall, Rounds);
    };
    print("plain", plain);
    print("encrypted", encrypted);
    std::printf("encrypted / plain: %.2f wall, %.2f CPU (aim: at most 1.3; plain aim: at most 0.35 s wall)\n",
                encrypted.wall / plain.wall, encrypted.cpu / plain.cpu);
    return true;
}

} // namespace karolix
