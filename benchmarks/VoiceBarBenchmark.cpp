// The voice bar's cost while the user speaks: the listening pill on screen with its waveform
// animating, and a new microphone level 20 times a second as the capture delivers them. Prints
// the process's CPU time as a share of one core. Run inside scripts/headless-session.

#include "Panels/FloatingPanel.h"
#include "Panels/VoiceBarView.h"
#include "Platform/Linux/X11PanelDesktop.h"
#include "Support/Clock.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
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
    QObject::connect(&capture, &QTimer::timeout, [&] {
        view->setLevel(0.5 + 0.4 * std::sin(++levels * 0.3));
    });
    capture.start(std::chrono::milliseconds(50));

    constexpr int seconds = 10;
    QTimer::singleShot(std::chrono::seconds(1), [&] {
        const double start = processSeconds();
        QTimer::singleShot(std::chrono::seconds(seconds), [&, start] {
            const double used = processSeconds() - start;
            std::printf("voice bar listening, %d s: %.3f s of CPU, %.2f %% of one core\n", seconds,
                used, 100.0 * used / seconds);
            application.quit();
        });
    });
    return application.exec();
}
