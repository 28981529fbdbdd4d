// What Ask's work on another application's field (quillo-test-text-field) over AT-SPI costs the
// interface thread: the capture of its selection, which begins by looking up the focused field
// (known from the focus events, or searched for by a tracker that began listening after the
// field got the focus), and one tick of the Ask panel's apply poll, the check of the captured
// selection. Each against the application while it answers and while it hangs (stopped). For
// each, the thread's time inside the call, the longest stretch the thread was kept from its
// events while the work ran (the largest gap of a 1 ms timer, less its period), and the time
// until the work answered; first the same over a plain wait, the stalls the machine itself
// causes. An application that kept calls waiting is left alone for a few seconds, so only the
// first of the hung captures waits for it.
// Run inside scripts/headless-session.

#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiAskSelectionService.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Support/Sleep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace Quillo;

struct Figures
{
    std::vector<double> call;
    std::vector<double> longestStall;
    std::vector<double> answer;

    static double at(std::vector<double> values, double share)
    {
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
    }

    void print(const char *what) const
    {
        std::printf("%s (n=%zu)\n", what, call.size());
        std::printf("  the tick's call          median %8.3f ms  max %8.3f ms\n", at(call, 0.5),
            at(call, 1.0));
        std::printf("  longest stall meanwhile  median %8.3f ms  max %8.3f ms\n",
            at(longestStall, 0.5), at(longestStall, 1.0));
        std::printf("  answered after           median %8.2f ms  max %8.2f ms\n", at(answer, 0.5),
            at(answer, 1.0));
    }
};

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// `tick` starts the work whose effect on the thread is measured.
void measureTick(const std::function<QCoro::Task<bool>()> &tick, Figures &figures)
{
    QElapsedTimer sinceTick;
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = sinceTick.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
    });

    sinceTick.start();
    heartbeat.start();
    RunningTask<bool> check(tick());
    const qint64 callEnd = sinceTick.nsecsElapsed();
    lastBeat = callEnd;
    check.wait(10s);
    const qint64 answered = sinceTick.nsecsElapsed();
    heartbeat.stop();

    figures.call.push_back(milliseconds(callEnd));
    figures.longestStall.push_back(std::max(0.0, milliseconds(longestGap) - 1.0));
    figures.answer.push_back(milliseconds(answered));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const auto permission = std::make_shared<AtspiAccessibilityPermission>();
    const auto workspace = std::make_shared<EwmhWorkspace>();
    const auto focus = std::make_shared<AtspiFocusTracker>();
    if (!processEventsUntil([&] { return permission->isGranted() && focus->isListening(); }, 10s)) {
        std::fprintf(stderr, "no accessibility bus: run inside scripts/headless-session\n");
        return 1;
    }
    AtspiAskSelectionService service(
        {.accessibility = permission, .workspace = workspace, .focus = focus},
        QCoreApplication::applicationPid());

    TextFieldProcess program(
        {.field = u"line"_s, .text = u"say hello there"_s, .selection = std::pair(4, 5)});
    if (!program.start() || !program.waitUntilInFront(*workspace, *focus)) {
        std::fprintf(stderr, "%s\n", qPrintable(program.failure()));
        return 1;
    }
    const auto captured = runTask(service.capture({}));
    if (!captured || !captured.value().target) {
        std::fprintf(stderr, "the selection gave no target\n");
        return 1;
    }
    const std::shared_ptr<AskInsertionTarget> target = captured.value().target;
    const auto check = [target] { return target->checkValidity(); };

    // A tracker that has seen no focus event of the application searches for its field.
    const auto lateFocus = std::make_shared<AtspiFocusTracker>();
    if (!lateFocus->isListening()) {
        std::fprintf(stderr, "no accessibility bus\n");
        return 1;
    }
    AtspiAskSelectionService searchingService(
        {.accessibility = permission, .workspace = workspace, .focus = lateFocus},
        QCoreApplication::applicationPid());
    const auto captureBy = [](AtspiAskSelectionService &capturing) {
        return [&capturing]() -> QCoro::Task<bool> {
            const auto result = co_await capturing.capture({});
            co_return result &&result.value().target;
        };
    };
    const std::pair<const char *, std::function<QCoro::Task<bool>()>> captures[] = {
        {"capture, focus seen by the tracker", captureBy(service)},
        {"capture, focus searched for", captureBy(searchingService)},
    };

    // The same measure over a plain wait of a second: what the machine alone costs the thread.
    Figures idle;
    const auto wait = []() -> QCoro::Task<bool> {
        co_await sleep(SystemClock::shared(), 1s, {});
        co_return true;
    };
    for (int round = 0; round < 5; ++round)
        measureTick(wait, idle);
    idle.print("nothing but a wait of a second (the machine's own stalls)");

    for (const auto &[name, capture] : captures) {
        Figures answering;
        for (int round = 0; round < 20; ++round)
            measureTick(capture, answering);
        answering.print((std::string(name) + ", application answering").c_str());
    }

    Figures live;
    for (int round = 0; round < 50; ++round)
        measureTick(check, live);
    live.print("check, application answering");

    for (const auto &[name, capture] : captures) {
        // Past the time the previous hang leaves the application alone.
        processEventsUntil([] { return false; }, 4s);
        Figures stopped;
        program.suspend();
        for (int round = 0; round < 5; ++round)
            measureTick(capture, stopped);
        program.resume();
        stopped.print((std::string(name) + ", application hung").c_str());
    }

    Figures hung;
    program.suspend();
    for (int round = 0; round < 5; ++round)
        measureTick(check, hung);
    program.resume();
    hung.print("check, application hung");
    return 0;
}
