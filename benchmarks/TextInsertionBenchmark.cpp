// How long text insertion takes on the desktop, into the text field of another process
// (quillo-test-text-field, and its GTK twin): the capture of the target at the start of a
// dictation, the accessibility write, and the paste (which waits 310 ms by design). Prints the
// median and the 95th percentile of each. Run inside scripts/headless-session.

#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QClipboardPasteboard.h"
#include "Platform/Linux/XTestKeyEventPoster.h"
#include "Support/Log.h"
#include "TextProcessing/Insertion/TextInsertionService.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace Quillo;

// Installed by main before the first timed run, so writing log lines adds nothing to the measured
// insertion times.
class DiscardingLogSink final : public LogSink
{
public:
    void write(LogLevel, LogCategory, const QString &) override { }
};

struct Figures
{
    std::vector<double> milliseconds;

    // Needs at least one measurement: with none, the index below would point into an empty vector.
    void print(const char *what) const
    {
        // Sorts a copy, because the method is const and the samples stay in the order they were
        // measured.
        std::vector<double> sorted = milliseconds;
        std::sort(sorted.begin(), sorted.end());
        // Picks a sample by rank without interpolating. With 200 samples the median is index 100
        // and the 95th percentile index 190; with 40 they are 20 and 38. The clamp keeps a share
        // of 1.0 on the last sample.
        const auto at = [&](double share) {
            return sorted[std::min(sorted.size() - 1, std::size_t(share * double(sorted.size())))];
        };
        std::printf("%-44s n=%3zu  median %8.2f ms  p95 %8.2f ms\n", what, sorted.size(), at(0.5),
            at(0.95));
    }
};

// Keeps the fraction of a millisecond: 1,500,000 ns gives 1.5.
double elapsedMilliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

class Bench
{
public:
    // The service gets the same permission, workspace and focus objects that ready() and run()
    // poll, so what those waits observe is the state the service works with. The service must stay
    // declared after the three pointers, since members are initialised in declaration order and
    // its initialiser reads them.
    Bench()
        : permission(std::make_shared<AtspiAccessibilityPermission>())
        , workspace(std::make_shared<EwmhWorkspace>())
        , focus(std::make_shared<AtspiFocusTracker>())
        , service(TextInsertionService::Desktop {
              .accessibility = permission,
              .workspace = workspace,
              .focus = focus,
              .pasteboard = std::make_shared<QClipboardPasteboard>(),
              .keyEvents = std::make_shared<XTestKeyEventPoster>(),
              .ownProcessId = QCoreApplication::applicationPid(),
          })
    { }

    bool ready()
    {
        return processEventsUntil([&] { return permission->isGranted(); }, 10s);
    }

    // Inserts `rounds` times into a fresh field of that kind; false when something failed.
    bool run(const char *what, TextFieldProcess::Options options, int rounds)
    {
        // A new process for each run starts with its own field, which the comparison of the whole
        // text at the end relies on.
        TextFieldProcess program(std::move(options));
        if (!program.start()) {
            std::fprintf(stderr, "%s: %s\n", what, qPrintable(program.failure()));
            return false;
        }
        const qint64 pid = program.processId();
        // Both conditions must hold before the first capture: the program's window is in front,
        // and the tracker knows a focused element in that same process.
        if (!processEventsUntil(
                [&] {
                    const auto front = workspace->frontmostApplication();
                    return front && front->processId == pid && focus->focusedElement(pid);
                },
                10s)) {
            std::fprintf(stderr, "%s: the field never had the focus\n", what);
            return false;
        }
        Figures capture;
        Figures insertion;
        // Mixes ASCII with two- and three-byte UTF-8 characters. The trailing space separates the
        // rounds, and the field's text grows by these eight characters each time.
        const QString word = u"Grüße ✓ "_s;
        for (int round = 0; round < rounds; ++round) {
            // Between dictations the event loop runs: the field's reports are read, and the
            // focus events come in.
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            const auto captured = service.captureTarget();
            capture.milliseconds.push_back(elapsedMilliseconds(timer));
            // Two separate failures: the capture returned an error, or it succeeded without
            // finding a target.
            if (!captured || !captured.value().target) {
                std::fprintf(stderr, "%s: no target\n", what);
                return false;
            }
            // Restarted so that the insertion's figure leaves out the capture before it.
            timer.restart();
            // The result holds a value on failure, the reverse of the capture's. The default stop
            // token can never request a stop.
            const auto failed
                = runTask(service.insertText(word, captured.value().target, std::stop_token {}));
            insertion.milliseconds.push_back(elapsedMilliseconds(timer));
            if (failed) {
                std::fprintf(
                    stderr, "%s: insertion %d failed (%d)\n", what, round + 1, int(*failed));
                return false;
            }
        }
        // Figures are printed only if the field holds exactly one copy of the word per round, so a
        // lost or doubled insertion fails the run even when the service reported success.
        const auto state = program.state();
        if (!state || (*state)[u"text"_s].toString() != word.repeated(rounds)) {
            std::fprintf(stderr, "%s: the field does not hold every insertion\n", what);
            return false;
        }
        capture.print(qPrintable(QString::fromLatin1(what) + u", capture"_s));
        insertion.print(qPrintable(QString::fromLatin1(what) + u", insertion"_s));
        return true;
    }

private:
    std::shared_ptr<AtspiAccessibilityPermission> permission;
    std::shared_ptr<EwmhWorkspace> workspace;
    std::shared_ptr<AtspiFocusTracker> focus;
    TextInsertionService service;
};

} // namespace

int main(int argc, char **argv)
{
    // Constructed before the bench and so destroyed after it, as the clipboard and event loop need
    // the application.
    QApplication application(argc, argv);
    Bench bench;
    if (!bench.ready()) {
        std::fprintf(
            stderr, "accessibility is not available: run inside scripts/headless-session\n");
        return 1;
    }
    // The logger would write a line per insertion to standard error.
    Log::installSink(std::make_shared<DiscardingLogSink>());
    bool ok = bench.run("Qt line edit, accessibility write", {.field = u"line"_s}, 200);
    // The call stands left of the && so that this run still happens after an earlier one failed.
    ok = bench.run("Qt text edit, accessibility write", {.field = u"area"_s}, 200) && ok;
    ok = bench.run("GTK entry, accessibility write",
             {.toolkit = TextFieldProcess::Toolkit::gtk, .field = u"entry"_s}, 200)
        && ok;
    // Fewer rounds because of the paste's fixed wait: 40 take at least 12.4 s, while 200 would
    // take 62 s.
    ok = bench.run("Qt line edit in a web page, paste", {.field = u"web"_s}, 40) && ok;
    return ok ? 0 : 1;
}
