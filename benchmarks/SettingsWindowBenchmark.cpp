// The settings window over a model of fakes: the window made and shown up to its first paint,
// the first time in the process (once the font database is loaded, as the program's launch loads
// it) and again after each close, and a switch of pane up to the new pane's first paint. Runs in
// the headless desktop (scripts/headless-session). Each time is the median of its runs, in
// wall-clock time and in the main thread's CPU time. For the first opening it also prints the
// longest stretch the interface thread was kept from its event loop, from the request until the
// window has settled: what a click or a key press meanwhile waits. The first opening happens once
// per process: run the benchmark several times for its spread.

#include "BenchmarkTiming.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeKeyEventTranslator.h"
#include "History/HistoryStore.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace Quillo;

namespace {

constexpr int runs = 21;

// The object graph of the model's tests, outside a test.
class ModelGraph final : public AppModelFixture
{
public:
    ModelGraph() { AppModelFixture::SetUp(); }
    void TestBody() override { }
    using AppModelFixture::accessibility;
    using AppModelFixture::inputDevices;
    using AppModelFixture::makeModel;
    using AppModelFixture::preferences;
    using AppModelFixture::privacySettings;
};

// Notes the first paint of a widget and of the widgets in it after each reset.
class PaintProbe final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void waitUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for `duration`, so that work queued for later turns is done meanwhile.
void settle(std::chrono::milliseconds duration)
{
    bool done = false;
    QTimer::singleShot(duration, [&done] { done = true; });
    waitUntil(done);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ModelGraph graph;
    const std::unique_ptr<AppModel> model = graph.makeModel();
    FakeKeyEventTranslator keys;
    HistoryStore::Options historyOptions;
    historyOptions.inMemory = true;
    HistoryStore history(historyOptions, HistoryStore::Collaborators {});
    SettingsSupportCoordinator coordinator(*model,
        {.accessibility = graph.accessibility,
            .privacySettings = *graph.privacySettings,
            .keys = keys,
            .history = history,
            .preferences = graph.preferences,
            .clock = SystemClock::shared(),
            .inputDevices = *graph.inputDevices},
        {.makeView = [] { return new QWidget; }});
    PaintProbe probe;
    const auto showSettings = [&] {
        probe.painted = false;
        coordinator.showSettings(std::nullopt);
        coordinator.settingsWindow().window()->installEventFilter(&probe);
        waitUntil(probe.painted);
    };

    // The program has drawn text (its status menu, its main window) before the settings are first
    // opened: the font database, which the first text in a process loads, is loaded at launch.
    const auto beforeFonts = threadCpuTime();
    QFontMetrics(QApplication::font()).horizontalAdvance(u'x');
    const double fontDatabase
        = std::chrono::duration<double, std::milli>(threadCpuTime() - beforeFonts).count();

    LongestLoopStretch coldStretch;
    coldStretch.start();
    WallAndCpuFigures cold;
    cold.measure(showSettings);
    // What the opening leaves for later turns counts too.
    settle(std::chrono::milliseconds(500));
    coldStretch.stop();
    WallAndCpuFigures reopen;
    for (int run = 0; run < runs; ++run) {
        coordinator.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        reopen.measure(showSettings);
    }

    WallAndCpuFigures switches;
    const SettingsCategory panes[] = {SettingsCategory::audio, SettingsCategory::general};
    for (int run = 0; run < runs; ++run) {
        switches.measure([&] {
            probe.painted = false;
            coordinator.settings().select(panes[run % 2]);
            coordinator.settingsWindow()
                .window()
                ->findChild<SettingsView *>()
                ->detail()
                ->viewport()
                ->installEventFilter(&probe);
            waitUntil(probe.painted);
        });
    }

    std::printf(
        "the font database loaded by the first text in the process (at launch): %.2f ms CPU\n",
        fontDatabase);
    std::printf("settings window, first opening to first paint: %s\n", cold.median().constData());
    std::printf("settings window, first opening, longest interface-thread stretch: %.2f ms wall, "
                "%.2f ms CPU\n",
        coldStretch.wall(), coldStretch.cpu());
    std::printf("settings window, reopened to first paint (median of %d): %s\n", runs,
        reopen.median().constData());
    std::printf("switching panes to the new pane's first paint (median of %d): %s\n", runs,
        switches.median().constData());
    coordinator.close();
    model->prepareForTermination();
    return 0;
}
