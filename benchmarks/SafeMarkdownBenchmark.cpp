// The safe Markdown document of an Ask answer, built once per answer off the interface thread:
// a 32,768-character answer of every block kind into blocks and its plain text, the inputs known
// to make Markdown parsers slow ("a" followed by 8,000 "<!--", long runs of "[", thousands of
// nested quotes or lists around emphasis), the answers that cost the most to show (the tables
// that make the most cells among them) and two ordinary ones (a paragraph over a table, sections
// of headings, paragraphs and lists). Each figure is the median of 21 runs, in wall-clock time
// and in the thread's CPU time (which a busy machine inflates less). Then the answer's view on
// the interface thread, made slice by slice and laid out in a scrolled panel 560 pixels wide and
// drawn once, with the interface thread's longest stretch away from its event loop (wall-clock
// and CPU time) and the resident memory the process has grown to. Last, what the user meets: the
// Ask panel's view made for an answer until all of the answer is made, with the longest stretch,
// and its Copy button. Medians of 5 runs. Inside scripts/headless-session. With an argument, only
// the figures whose names hold it (for a profiler, "200-column" for instance).

#include "BenchmarkTiming.h"

#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/AskResult.h"
#include "Ask/Exchange/AskSession.h"
#include "Ask/SafeMarkdownDocument.h"
#include "Backend/AskGenerating.h"
#include "Fakes/CostlyTableAnswers.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Localization/L10n.h"
#include "Platform/URLOpening.h"
#include "Support/Clock.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using SteadyClock = std::chrono::steady_clock;

// The part of a figure's name that the figures measured hold; empty for all of them.
QString measuredOnly;

bool measured(const char *name)
{
    return QString::fromUtf8(name).contains(measuredOnly);
}

struct Timing
{
    double wallMilliseconds;
    double cpuMilliseconds;
};

template<typename Work>
Timing medianTiming(int runs, Work work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const auto started = SteadyClock::now();
        const auto cpuStarted = threadCpuTime();
        work();
        cpu.push_back(
            std::chrono::duration<double, std::milli>(threadCpuTime() - cpuStarted).count());
        wall.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count());
    }
    return {median(std::move(wall)), median(std::move(cpu))};
}

// The longest answer the backend may send, of headings, paragraphs with inline marks and links,
// lists, quotes, tables and code, cut at exactly the limit.
QString longestAnswer()
{
    const QString section = uR"(## Section

A paragraph with *emphasis*, **strong text**, `inline code`, a [link](https://example.com/a?b=1)
and ~~struck~~ words, with a soft break
and raw <b>HTML</b>.

- first item
- second item with **bold**
  1. nested
  2. numbered

> A quote that says something *important*.

| Name | Value |
|------|------:|
| alpha | 1 |
| beta | 2 |

```cpp
int main() { return 0; }
```

---

)"_s;
    QString answer;
    while (answer.size() < AskResult::maximumOutputLength)
        answer += section;
    answer.truncate(AskResult::maximumOutputLength);
    return answer;
}

void report(const char *name, const QString &markdown)
{
    if (!measured(name))
        return;
    std::size_t blocks = 0;
    const Timing timing = medianTiming(21, [&] {
        const SafeMarkdownDocument document(markdown);
        blocks = document.blocks().size();
        (void)document.plainText();
    });
    std::printf("%-30s %8.2f ms wall %8.2f ms CPU  (%lld characters, %zu top-level blocks)\n", name,
        timing.wallMilliseconds, timing.cpuMilliseconds, static_cast<long long>(markdown.size()),
        blocks);
}

// The answers within the limit that cost the most to show: a table whose 200-column header pads
// every one-cell row to 200 cells, and one paragraph block after another.
QString wideHeaderTable()
{
    QString header = u"|"_s;
    QString delimiter = u"|"_s;
    for (int column = 0; column < 200; ++column) {
        header += u"c"_s + QString::number(column) + u'|';
        delimiter += u"-|"_s;
    }
    QString answer = header + u'\n' + delimiter + u'\n';
    while (answer.size() + 4 <= AskResult::maximumOutputLength)
        answer += u"|x|\n"_s;
    return answer;
}

QString shortParagraphs()
{
    return u"a\n\n"_s.repeated(AskResult::maximumOutputLength / 3);
}

// Ordinary answers: a paragraph over a table of 4 columns and 12 rows; five sections of a
// heading, a paragraph and a list of five items.
QString paragraphAndTable()
{
    QString answer = u"The figures for each quarter, with *emphasis* and a "
                     u"[source](https://example.com/report):\n\n"
                     u"| Quarter | Revenue | Costs | Margin |\n|---|---:|---:|---:|\n"_s;
    for (int row = 1; row <= 12; ++row)
        answer += u"| Q%1 | %2 | %3 | %4 |\n"_s.arg(row).arg(row * 1000).arg(row * 700).arg(30);
    return answer;
}

QString fiveSections()
{
    QString answer;
    for (int section = 1; section <= 5; ++section) {
        answer
            += u"## Section %1\n\nA paragraph with **strong** words and `code`.\n\n"_s.arg(section);
        for (int item = 1; item <= 5; ++item)
            answer += u"- item %1\n"_s.arg(item);
        answer += u'\n';
    }
    return answer;
}

class NoURLOpener final : public URLOpening
{
public:
    bool openURL(const QUrl &) override { return false; }
};

// The largest resident memory of the process so far.
long long peakResidentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

void runEventsUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The answer's view in the panel, made in a turn of the event loop, until all of it is made and
// laid out and it is drawn once; with the interface thread's longest stretch away from its event
// loop. The medians of 5 runs.
void reportView(const char *name, const QString &markdown)
{
    if (!measured(name))
        return;
    NoURLOpener opener;
    QScrollArea panel;
    panel.setWidgetResizable(true);
    panel.resize(560, 480);
    panel.show();
    QApplication::processEvents();
    const SafeMarkdownDocument document(markdown);
    std::size_t widgets = 0;
    std::vector<double> walls;
    std::vector<double> stretchWalls;
    std::vector<double> stretchCpus;
    for (int run = 0; run < 5; ++run) {
        LongestLoopStretch stretch;
        stretch.start();
        const auto started = SteadyClock::now();
        SafeMarkdownView *view = nullptr;
        QTimer::singleShot(0, [&] {
            view = new SafeMarkdownView(document, opener);
            panel.setWidget(view);
        });
        runEventsUntil([&] { return view && view->isComplete(); });
        // Its last views laid out, then drawn.
        QTimer settled;
        settled.setSingleShot(true);
        settled.start(100);
        runEventsUntil([&] { return !settled.isActive(); });
        panel.viewport()->repaint();
        walls.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count() - 100);
        stretch.stop();
        stretchWalls.push_back(stretch.wall());
        stretchCpus.push_back(stretch.cpu());
        widgets = std::size_t(view->findChildren<QWidget *>().size());
        delete panel.takeWidget();
    }
    std::printf("%-30s all made after %8.2f ms, longest stretch %7.2f ms wall %7.2f ms CPU  (%zu "
                "widgets, peak %lld MB resident)\n",
        name, median(walls), median(stretchWalls), median(stretchCpus), widgets,
        peakResidentKilobytes() / 1024);
}

// The backend's answer, given at once.
class ReadyAnswer final : public AskGenerating
{
public:
    explicit ReadyAnswer(AskResult result) : result(std::move(result)) { }

    QCoro::Task<Result<AskResult, AskGenerationFailure>> askAssistant(
        AskInput, QString, std::stop_token) override
    {
        co_return result;
    }

private:
    AskResult result;
};

// The Ask panel's view of an answer, made in a turn of the event loop as its window makes it,
// until its answer is drawn; then its Copy button. The medians of 5 runs.
void reportAskView(const char *name, const QString &markdown)
{
    if (!measured(name))
        return;
    NoURLOpener opener;
    InMemoryPasteboard pasteboard;
    std::vector<double> stretchWalls;
    std::vector<double> stretchCpus;
    std::vector<double> shown;
    std::vector<double> copies;
    for (int run = 0; run < 5; ++run) {
        AskSession session(
            std::make_shared<ReadyAnswer>(AskResult {AskAction::answer, markdown, {}}));
        const QUuid exchange = QUuid::createUuid();
        session.begin(
            exchange, {u"Selected text"_s, AskSelectionContext::Availability::selected, nullptr});
        bool submitted = false;
        auto submission = [&]() -> QCoro::Task<> {
            co_await session.submit(u"Explain"_s, u"token"_s, u"en"_s, {});
            submitted = true;
        }();
        runEventsUntil([&] { return submitted; });

        std::unique_ptr<AskResultView> view;
        LongestLoopStretch stretch;
        stretch.start();
        const auto started = SteadyClock::now();
        QTimer::singleShot(0, [&] {
            view = std::make_unique<AskResultView>(
                session, exchange, pasteboard, opener, SystemClock::shared());
            view->resize(560, 480);
            view->show();
        });
        runEventsUntil([&] {
            const auto *answer = view ? view->findChild<SafeMarkdownView *>() : nullptr;
            return answer && answer->isComplete();
        });
        const auto answerMade = SteadyClock::now();
        // Its first drawing, then a little more, for what the drawing posts.
        (void)view->grab();
        QTimer settled;
        settled.setSingleShot(true);
        settled.start(200);
        runEventsUntil([&] { return !settled.isActive(); });
        stretch.stop();
        stretchWalls.push_back(stretch.wall());
        stretchCpus.push_back(stretch.cpu());
        shown.push_back(std::chrono::duration<double, std::milli>(answerMade - started).count());

        QPushButton *copy = nullptr;
        for (QPushButton *button : view->findChildren<QPushButton *>()) {
            if (button->text() == L10n::string(u"common.copy"))
                copy = button;
        }
        const auto copyStarted = SteadyClock::now();
        copy->click();
        copies.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - copyStarted).count());
    }
    std::printf("%-30s longest stretch %7.2f ms wall %7.2f ms CPU, answer made after %7.2f ms, "
                "Copy %6.2f ms\n",
        name, median(stretchWalls), median(stretchCpus), median(shown), median(copies));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1)
        measuredOnly = QString::fromLocal8Bit(argv[1]);
    std::printf("The document:\n");
    report("answer of 32,768 characters", longestAnswer());
    report("\"a\" + 8,000 x \"<!--\"", u"a"_s + u"<!--"_s.repeated(8000));
    report("32,768 x \"[\"", u"["_s.repeated(AskResult::maximumOutputLength));
    report("16,384 x \"[a\"", u"[a"_s.repeated(AskResult::maximumOutputLength / 2));
    report("16,384 x \"![\"", u"!["_s.repeated(AskResult::maximumOutputLength / 2));
    report("16,384 x \">\", 8,192 x \"a*\"", u">"_s.repeated(16384) + u"a*"_s.repeated(8192));
    report("8,192 x \"- \", 8,192 x \"a*\"", u"- "_s.repeated(8192) + u"a*"_s.repeated(8192));
    report("200-column header, 1-cell rows", wideHeaderTable());
    for (const auto &[name, answer] : costlyTableAnswers())
        report(name, answer);
    report("10,922 short paragraphs", shortParagraphs());
    report("paragraph and 4 x 12 table", paragraphAndTable());
    report("five sections with lists", fiveSections());
    std::printf("Its view:\n");
    reportView("answer of 32,768 characters", longestAnswer());
    reportView("10,922 short paragraphs", shortParagraphs());
    reportView("200-column header, 1-cell rows", wideHeaderTable());
    for (const auto &[name, answer] : costlyTableAnswers())
        reportView(name, answer);
    reportView("paragraph and 4 x 12 table", paragraphAndTable());
    reportView("five sections with lists", fiveSections());
    std::printf("The Ask panel's view with its document, on the interface thread:\n");
    reportAskView("answer of 32,768 characters", longestAnswer());
    reportAskView("10,922 short paragraphs", shortParagraphs());
    reportAskView("200-column header, 1-cell rows", wideHeaderTable());
    for (const auto &[name, answer] : costlyTableAnswers())
        reportAskView(name, answer);
    reportAskView("paragraph and 4 x 12 table", paragraphAndTable());
    reportAskView("five sections with lists", fiveSections());
    return 0;
}
