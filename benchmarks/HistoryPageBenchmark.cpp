// The history page over an account's 10,000 records (ten a day over a thousand days): one
// keystroke's filtering and day grouping, alone and with the page redrawing its list; the page
// made and shown from scratch; the page shown as the user meets it, with the answer of the sync
// it asks for arriving (over a history already read, and right after signing in, when the answer
// brings every record), measured as the longest stretch the interface thread went without
// waiting for events; and the resident memory the open page adds. Runs in the headless desktop
// (scripts/headless-session). Each time is the median of its runs, in wall-clock time and in the
// main thread's CPU time, which a busy machine inflates less.

#include "BenchmarkTiming.h"

#include "Fakes/FakeAudioStreamPlayer.h"
#include "Fakes/FakeCloudHistoryClient.h"
#include "Fakes/InMemorySecretStore.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "History/HistoryPage/HistoryPageContent.h"
#include "History/HistoryPage/HistoryView.h"
#include "History/HistoryStore.h"
#include "Support/Clock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

constexpr int recordCount = 10000;
constexpr int runs = 21;
const QuilloAccountSession account {
    u"token-a"_s, u"alice1234567890"_s, u"a@example.com"_s, true, u"Alice"_s, u"A"_s};
const QStringList words {u"meeting"_s, u"Thursday"_s, u"groceries"_s, u"call"_s, u"bank"_s,
    u"invoice"_s, u"draft"_s, u"Müller"_s, u"café"_s, u"review"_s};

void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

QList<CloudHistoryRecord> serverRecords()
{
    QList<CloudHistoryRecord> records;
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    for (int index = 0; index < recordCount; ++index) {
        CloudHistoryRecord record;
        record.id = u"rec%1"_s.arg(index, 11, 10, QChar(u'0'));
        record.clientRecordID = QUuid::createUuid();
        record.occurredAt = newest.addSecs(-qint64(index) * 8640);
        record.updatedAt = record.occurredAt;
        record.text
            = u"Note %1 about the %2 and the %3, with a few more words to search."_s.arg(index).arg(
                words[index % words.size()], words[(index / 3) % words.size()]);
        record.operation = u"cleanup"_s;
        record.processingOutcome = u"success"_s;
        record.sourceApplication = index % 2 ? u"Mail"_s : u"Editor"_s;
        record.deviceName = u"Studio"_s;
        record.audioFilename = u"audio.m4a"_s;
        records.append(record);
    }
    return records;
}

// The longest stretch the interface thread runs without waiting for events, from `start` (the
// first stretch begins there) until `done` holds and nothing has happened for a quiet while.
double longestStretchMilliseconds(
    const std::function<void()> &start, const std::function<bool()> &done)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer clock;
    qint64 stretchStart = 0;
    qint64 longest = 0;
    bool busy = true;
    const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (!busy)
            stretchStart = clock.nsecsElapsed();
        busy = true;
    });
    const auto blocking
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
              if (busy)
                  longest = std::max(longest, clock.nsecsElapsed() - stretchStart);
              busy = false;
          });
    clock.start();
    start();
    QEventLoop loop;
    QTimer poll;
    qint64 doneAt = -1;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (doneAt < 0 && done())
            doneAt = clock.nsecsElapsed();
        if (doneAt >= 0 && clock.nsecsElapsed() - doneAt > 300'000'000)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    QObject::disconnect(awake);
    QObject::disconnect(blocking);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTemporaryDir root;
    InMemorySecretStore secrets;
    FakeAudioStreamPlayers players;
    const auto client = std::make_shared<FakeCloudHistoryClient>();
    client->server = serverRecords();
    HistoryStore::Options options;
    options.process = QProcessEnvironment();
    HistoryStore store(options,
        HistoryStore::Collaborators {client,
            std::make_shared<AsyncCloudHistoryOutbox>(
                std::make_shared<CloudHistoryOutbox>(root.path() + u"/CloudHistory"_s)),
            std::make_shared<HistoryInstallationIdentityStore>(secrets, u"svc"_s), u"production"_s,
            nullptr, players.factory()});
    store.updateSession(account);
    while (store.records().size() < recordCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();

    WallAndCpuFigures content;
    for (int run = 0; run < runs; ++run) {
        const HistoryPageState state {.records = store.records(),
            .errorMessage = std::nullopt,
            .retention = store.retention(),
            .hasLoadedRetention = true,
            .hasLoadedRecords = true,
            .isCloudBacked = true,
            .playback = {},
            .searchText = words[run % words.size()].left(4)};
        content.measure([&] {
            HistoryPageContent::make(state, HistoryCalendar::current(SystemClock::shared()));
        });
    }

    const double before = residentMiB();
    WallAndCpuFigures shown;
    std::unique_ptr<HistoryView> view;
    for (int run = 0; run < runs; ++run) {
        view.reset();
        shown.measure([&] {
            view = std::make_unique<HistoryView>(store);
            view->resize(880, 760);
            view->show();
            QCoreApplication::processEvents();
        });
        settle();
    }
    const double added = residentMiB() - before;

    view.reset();
    settle();
    // The page shown over the history read at sign-in; the sync it asks for answers with the
    // same records.
    std::vector<double> shownOverRead;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<HistoryView> page;
        shownOverRead.push_back(longestStretchMilliseconds(
            [&] {
                page = std::make_unique<HistoryView>(store);
                page->resize(880, 760);
                page->show();
            },
            [&] { return !store.isRefreshing(); }));
        page.reset();
        settle();
    }
    // The page shown right after signing in: the first answer brings every record.
    std::vector<double> shownAtSignIn;
    for (int run = 0; run < 5; ++run) {
        std::unique_ptr<HistoryView> page;
        shownAtSignIn.push_back(longestStretchMilliseconds(
            [&] {
                store.updateSession(account);
                page = std::make_unique<HistoryView>(store);
                page->resize(880, 760);
                page->show();
            },
            [&] { return !store.isRefreshing() && store.records().size() == recordCount; }));
        page.reset();
        settle();
    }
    view = std::make_unique<HistoryView>(store);
    view->resize(880, 760);
    view->show();
    settle();

    WallAndCpuFigures keystroke;
    for (int run = 0; run < runs; ++run) {
        keystroke.measure([&] {
            view->setSearchText(words[run % words.size()].left(1 + run % 4));
            QCoreApplication::processEvents();
        });
    }

    std::printf("history page over %d records\n", recordCount);
    std::printf("  one keystroke's filter and day grouping: %s\n", content.median().constData());
    std::printf("  one keystroke with the list redrawn:     %s\n", keystroke.median().constData());
    std::printf("  the page shown from scratch:             %s\n", shown.median().constData());
    std::printf("  longest interface-thread stretch, the page shown and its sync answered:\n");
    std::printf("    over the history read:   median %.2f ms, max %.2f ms\n", median(shownOverRead),
        *std::max_element(shownOverRead.begin(), shownOverRead.end()));
    std::printf("    right after signing in:  median %.2f ms, max %.2f ms\n", median(shownAtSignIn),
        *std::max_element(shownAtSignIn.begin(), shownAtSignIn.end()));
    std::printf("  resident memory added by the open page:  %.1f MiB\n", added);
    return 0;
}
