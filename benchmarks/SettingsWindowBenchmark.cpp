// The settings window over a model of fakes: the window made and shown up to its first paint,
// the first time in the process and again after each close, and a switch of pane up to the new
// pane's first paint. Runs in the headless desktop (scripts/headless-session). Each time is the
// median of its runs, in wall-clock time and in the main thread's CPU time.

#include "BenchmarkTiming.h"

#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeKeyEventTranslator.h"
#include "History/HistoryStore.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"

#include <QApplication>
#include <QEventLoop>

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

    WallAndCpuFigures cold;
    cold.measure(showSettings);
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

    std::printf("settings window, first opening to first paint: %s\n", cold.median().constData());
    std::printf("settings window, reopened to first paint (median of %d): %s\n", runs,
        reopen.median().constData());
    std::printf("switching panes to the new pane's first paint (median of %d): %s\n", runs,
        switches.median().constData());
    coordinator.close();
    model->prepareForTermination();
    return 0;
}
