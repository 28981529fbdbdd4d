// The real program's history sync against the development backend, which holds 10,000 records of
// the signed-in account (500 listing pages of 20). The benchmark serves the backend itself, stores
// the account's token in the keyring under a service of its own, starts `quillo` (from the build's
// bin folder, or the path given) with private runtime, configuration and data folders, and then
// reopens its main window the given number of times (10 unless given) by launching it again, as
// the desktop does; every reopen syncs the history again. Run it inside the headless desktop:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-history-sync [reopens] [quillo]
//
// A sync counts as done when its last page has been asked for and the program's CPU time has then
// stood still for 300 ms. Printed: for the launch's sync and then for each reopen's, the
// connections the program opened, its CPU time and the wall time from the launch or the reopen
// to the last page, and the program's resident memory after it; then the medians over the
// reopens, and the resident memory after the launch's sync against that after the last reopen.

#include "BenchmarkTiming.h"

#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentHistory.h"
#include "Fakes/DevelopmentBackendEnvironment.h"
#include "Fakes/EventLoop.h"
#include "Platform/Linux/SecretServiceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int recordCount = 10000;
const QByteArray keychainService = "app.quillo.mac.auth.history-sync-benchmark";

// The process's CPU time (user and system) in milliseconds, from /proc; none once it is gone.
std::optional<double> cpuMilliseconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The process's resident memory in MiB.
double residentMiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct Sync
{
    int connections = 0;
    double cpu = 0;
    double wall = 0;
};

class Bench
{
public:
    explicit Bench(const QString &program) : program(program)
    {
        DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
        const QString token = accounts.signIn(u"ada@example.com"_s, u"Ada Lovelace"_s);
        userID = accounts.userForToken(token)->id;
        DevelopmentHistory &history = *DevelopmentHistory::of(backend);
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int index = 0; index < recordCount; ++index) {
            CloudHistoryRecord record;
            record.clientRecordID = QUuid::createUuid();
            record.occurredAt = start.addSecs(-60 * index);
            record.text
                = u"Dictation number %1: the quarterly figures are ready for review, "
                  "and the team meets on Thursday to go through them together."_s.arg(index);
            record.operation = u"original"_s;
            history.store(userID, record, {});
        }
        for (QTemporaryDir *folder : {&runtime, &config, &data})
            QFile::setPermissions(
                folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        environment.insert(u"XDG_DATA_HOME"_s, data.path());
        environment.insert(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, u"1"_s);
        if (keychain().saveAuthToken(token))
            qFatal("the keyring refused the account's token");

        QObject::connect(&backend, &DevelopmentBackend::requestReceived, &backend, [this] {
            const BackendRequest &request = backend.requests().constLast();
            if (request.path == u"api/quillo/v1/history/records"_s && request.method == "GET"
                && request.query.queryItemValue(u"page"_s).toInt() == lastPage())
                ++syncsServed;
            backend.clearRequests();
        });
    }

    ~Bench()
    {
        if (quillo.state() != QProcess::NotRunning) {
            quillo.terminate();
            quillo.waitForFinished(10'000);
        }
        (void)keychain().deleteAuthToken();
    }

    // Starts the program and waits for its launch's sync.
    std::optional<Sync> launch()
    {
        quillo.setProcessEnvironment(environment);
        quillo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        return measure([this] {
            quillo.start(program);
            return quillo.waitForStarted();
        });
    }

    // Launches the program again, which hands the reopen to the running one, and waits for the
    // sync it starts.
    std::optional<Sync> reopen()
    {
        return measure([this] {
            QProcess second;
            second.setProcessEnvironment(environment);
            second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            second.start(program);
            return second.waitForFinished(10'000) && second.exitCode() == 0;
        });
    }

    double resident() const { return residentMiB(quillo.processId()); }

private:
    KeychainStore keychain() { return {secrets, QuilloBackendRuntimeConfiguration::current()}; }
    int lastPage() { return recordCount / DevelopmentHistory::of(backend)->pageSize; }

    template<typename Start>
    std::optional<Sync> measure(const Start &start)
    {
        const int connections = backend.acceptedConnections();
        const int syncsBefore = syncsServed;
        const double cpuBefore = quillo.state() == QProcess::NotRunning
            ? 0
            : cpuMilliseconds(quillo.processId()).value_or(0);
        QElapsedTimer wall;
        wall.start();
        if (!start())
            return std::nullopt;
        if (!processEventsUntil([&] { return syncsServed > syncsBefore; }, 10min))
            return std::nullopt;
        const double wallTime = double(wall.nsecsElapsed()) / 1e6;
        // The last page still has to be decoded, merged and shown.
        std::optional<double> cpu = cpuMilliseconds(quillo.processId());
        for (;;) {
            processEventsUntil([] { return false; }, 300ms);
            const std::optional<double> now = cpuMilliseconds(quillo.processId());
            if (!now || !cpu)
                return std::nullopt;
            if (*now == *cpu)
                break;
            cpu = now;
        }
        return Sync {backend.acceptedConnections() - connections, *cpu - cpuBefore, wallTime};
    }

    const QString program;
    DevelopmentBackend backend;
    const DevelopmentBackendEnvironment pointedAtBackend {backend, keychainService};
    SecretServiceStore secrets;
    QString userID;
    QTemporaryDir runtime;
    QTemporaryDir config;
    QTemporaryDir data;
    QProcessEnvironment environment;
    QProcess quillo;
    // Listings that reached their last page.
    int syncsServed = 0;
};

void print(const char *label, const Sync &sync, double resident)
{
    std::printf("%-12s %3d connections, CPU %7.0f ms, wall %7.0f ms, resident %.1f MiB\n", label,
        sync.connections, sync.cpu, sync.wall, resident);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reopens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                     : QCoreApplication::applicationDirPath() + u"/quillo"_s;
    Bench bench(program);

    const std::optional<Sync> first = bench.launch();
    if (!first) {
        std::fprintf(stderr, "the launch's sync did not finish\n");
        return 1;
    }
    const double residentAfterLaunch = bench.resident();
    print("launch", *first, residentAfterLaunch);
    std::vector<double> connections, cpu, wall;
    for (int index = 1; index <= reopens; ++index) {
        const std::optional<Sync> sync = bench.reopen();
        if (!sync) {
            std::fprintf(stderr, "reopen %d: the sync did not finish\n", index);
            return 1;
        }
        const QByteArray label = "reopen " + QByteArray::number(index);
        print(label.constData(), *sync, bench.resident());
        connections.push_back(sync->connections);
        cpu.push_back(sync->cpu);
        wall.push_back(sync->wall);
    }
    const double residentAfterReopens = bench.resident();
    std::printf("history sync of %d records, median of %d reopens: %.0f connections, CPU %.0f ms, "
                "wall %.0f ms\n",
        recordCount, reopens, median(connections), median(cpu), median(wall));
    std::printf("resident memory: %.1f MiB after the launch's sync, %.1f MiB after %d reopens "
                "(%+.1f MiB)\n",
        residentAfterLaunch, residentAfterReopens, reopens,
        residentAfterReopens - residentAfterLaunch);
    return 0;
}
