// Cold start to a ready tray: how long `quillo` takes from its start until its status item is
// registered with the desktop's StatusNotifier watcher, over several starts. Run it inside the
// headless desktop, from the build's bin folder:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-cold-start [starts]
//
// Each start gets a private runtime folder of its own (so no instance is running) and no
// global shortcuts; the process is ended with SIGTERM before the next start.

#include "BenchmarkTiming.h"

#include "Fakes/EventLoop.h"
#include "Fakes/StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// Milliseconds from the start to the registration; a negative value when none came.
double timeToTray(StatusNotifierWatcher &watcher)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, u"1"_s);

    const qsizetype registered = watcher.registeredItems().size();
    QProcess quillo;
    quillo.setProcessEnvironment(environment);
    quillo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    quillo.start(QCoreApplication::applicationDirPath() + u"/quillo"_s);
    const bool appeared = processEventsUntil([&] {
        return watcher.registeredItems().size() > registered
            || quillo.state() == QProcess::NotRunning;
    });
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    quillo.terminate();
    quillo.waitForFinished(10'000);
    return appeared && watcher.registeredItems().size() > registered ? elapsed : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    StatusNotifierWatcher watcher;
    if (!watcher.isServing()) {
        std::fprintf(stderr, "another StatusNotifier watcher runs on this session bus\n");
        return 1;
    }
    std::vector<double> times;
    for (int start = 0; start < starts; ++start) {
        const double time = timeToTray(watcher);
        if (time < 0) {
            std::fprintf(stderr, "start %d: no status item appeared\n", start + 1);
            return 1;
        }
        times.push_back(time);
    }
    const auto [fastest, slowest] = std::minmax_element(times.begin(), times.end());
    std::printf("cold start to tray, %d starts: median %.1f ms, min %.1f ms, max %.1f ms\n", starts,
        median(times), *fastest, *slowest);
    return 0;
}
