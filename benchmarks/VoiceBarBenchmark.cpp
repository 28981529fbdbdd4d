// The voice bar's cost while the user speaks: the listening pill on screen with its waveform
// animating, and a new microphone level 20 times a second as the capture delivers them. Run inside
// scripts/headless-session:
//
//     scripts/headless-session build/dev/bin/quillo-benchmark-voice-bar [rounds]
//
// Each round measures 10 s. Printed per round and as the median, lowest and highest of the
// rounds beside the figures of issue 63: the process's share of a core, the interface thread's
// wake-ups per second and the X server's share of a core (the peer of the program's display
// connection).

#include "Panels/FloatingPanel.h"
#include "Panels/VoiceBarView.h"
#include "Platform/Linux/X11PanelDesktop.h"
#include "ProcessCpuUse.h"
#include "Support/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

// Last: Xlib's macros clash with names of the headers above.
#include <X11/Xlib.h>

namespace {

constexpr int seconds = 10;

struct Snapshot
{
    std::map<qint64, Quillo::ThreadCpuUse> program;
    std::map<qint64, Quillo::ThreadCpuUse> xServer;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    auto *x11 = application.nativeInterface<QNativeInterface::QX11Application>();
    const std::optional<qint64> xServer
        = x11 ? Quillo::socketPeerProcess(ConnectionNumber(x11->display())) : std::nullopt;

    Quillo::X11PanelDesktop desktop;
    Quillo::FloatingPanel panel(desktop, Quillo::FloatingPanel::Focus::never);
    auto *view = new Quillo::VoiceBarView(Quillo::SystemClock::shared(), &panel);
    auto *layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    Quillo::VoiceBarState listening;
    listening.phase = Quillo::DictationPhase::listening();
    view->setState(listening);
    panel.setFixedSize(listening.panelSize());
    panel.orderFront();

    int levels = 0;
    QTimer capture;
    QObject::connect(
        &capture, &QTimer::timeout, [&] { view->setLevel(0.5 + 0.4 * std::sin(++levels * 0.3)); });
    capture.start(std::chrono::milliseconds(50));

    const qint64 self = ::getpid();
    const auto snapshot = [&] {
        return Snapshot {Quillo::threadCpuUses(self),
            xServer ? Quillo::threadCpuUses(*xServer) : std::map<qint64, Quillo::ThreadCpuUse>()};
    };
    std::vector<double> programShares;
    std::vector<double> interfaceWakeups;
    std::vector<double> xServerShares;
    Snapshot start;
    QElapsedTimer span;
    QTimer measurement;
    measurement.setTimerType(Qt::PreciseTimer);
    QObject::connect(&measurement, &QTimer::timeout, [&] {
        const Snapshot end = snapshot();
        const double elapsed = double(span.restart()) / 1000;
        const auto program = Quillo::threadCpuUsesBetween(start.program, end.program);
        const double share = Quillo::totalCpuUse(program).coreShare(elapsed);
        const auto interface = program.find(self);
        const double wakeups
            = interface == program.end() ? 0 : interface->second.use.wakeupsPerSecond(elapsed);
        const double xShare
            = Quillo::totalCpuUse(Quillo::threadCpuUsesBetween(start.xServer, end.xServer))
                  .coreShare(elapsed);
        std::printf("round %zu: voice bar listening, %.1f s: %.2f%% of one core; interface thread "
                    "%.1f wake-ups/s; X server %.2f%%\n",
            programShares.size() + 1, elapsed, share, wakeups, xShare);
        programShares.push_back(share);
        interfaceWakeups.push_back(wakeups);
        if (xServer)
            xServerShares.push_back(xShare);
        start = end;
        if (int(programShares.size()) == rounds)
            application.quit();
    });
    // The first span begins a second in, once the bar shows and animates.
    QTimer::singleShot(std::chrono::seconds(1), [&] {
        start = snapshot();
        span.start();
        measurement.start(std::chrono::seconds(seconds));
    });
    application.exec();

    std::printf("Median (lowest–highest) of the rounds, beside issue 63:\n");
    std::printf("  %-32s %-28s %s\n", "", "this run", "issue 63");
    std::printf("  %-32s %-28s %s\n", "process, % of a core",
        Quillo::medianAndRange(programShares).c_str(), "1.95–2.98");
    std::printf("  %-32s %-28s %s\n", "interface thread, wake-ups/s",
        Quillo::medianAndRange(interfaceWakeups, 1).c_str(), "-");
    std::printf("  %-32s %-28s %s\n", "X server, % of a core",
        Quillo::medianAndRange(xServerShares).c_str(), "-");
    return 0;
}
