// The vocabulary page and its import sheet: with 5,000 candidates in the sheet, selecting all and
// ticking one recomputed (the selection's evaluation alone, and with the sheet redrawing from
// it); the page showing 200 terms made from scratch; the page shown as its section is entered,
// with its store's answer arriving 30 ms later, until its last row is made: the longest stretch
// the interface thread ran without a turn of its event loop; and a file whose one line normalises
// to eighteen times its length (1 MiB of U+FDFA) imported from its choice to the sheet shown,
// whose preview is built off the interface thread. Runs in the headless desktop
// (scripts/headless-session). Each time is the median of its runs, in wall-clock time and in the
// main thread's CPU time, which a busy machine inflates less; the stretch is given as the median
// and the largest of its runs.

#include "BenchmarkTiming.h"

#include "Fakes/FakeContacts.h"
#include "Fakes/FakePrivacySettingsOpener.h"
#include "Fakes/FakeVocabularyClient.h"
#include "Fakes/ManualClock.h"
#include "Fakes/VocabularyTerms.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"
#include "Vocabulary/VocabularyPage/VocabularyFileDialog.h"
#include "Vocabulary/VocabularyPage/VocabularyTermList.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

constexpr int runs = 21;
const QuilloAccountSession account {
    u"token-a"_s, u"alice1234567890"_s, u"a@example.com"_s, true, u"Alice"_s, u"A"_s};

void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void report(const char *what, const std::function<void()> &work, int count = runs)
{
    WallAndCpuFigures figures;
    for (int run = 0; run < count; ++run)
        figures.measure(work);
    std::printf(
        "%-58s %8.2f ms wall %8.2f ms cpu\n", what, median(figures.walls), median(figures.cpus));
}

QStringList numbered(const QString &prefix, int count)
{
    QStringList terms;
    for (int index = 0; index < count; ++index)
        terms.append(prefix + QString::number(index));
    return terms;
}

// Runs `start` from the event loop and the loop until `settled`: the longest stretch for which
// the thread ran without a turn of its loop, in wall-clock and in CPU time.
std::pair<double, double> longestStretch(
    const std::function<void()> &start, const std::function<bool()> &settled)
{
    LongestLoopStretch stretch;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (settled())
            loop.quit();
    });
    stretch.start();
    poll.start(1);
    QTimer::singleShot(0, start);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    stretch.stop();
    return {stretch.wall(), stretch.cpu()};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTemporaryDir cache;
    const auto client = std::make_shared<FakeVocabularyClient>();
    PersonalVocabularyStore store(client, PersonalVocabularyCache(cache.path()), u"bench"_s);
    store.updateSession(account);
    settle();
    client->last().snapshot->resolve(vocabularySnapshot(numbered(u"stored term "_s, 200)));
    settle();

    // 5,000 candidates against an empty vocabulary, so that every one can be ticked.
    const auto preview = buildVocabularyImportPreview(
        PersonalVocabularyImportSource::csv, numbered(u"candidate "_s, 5000), {});
    VocabularyImportSelection selection(preview);
    const VocabularyImportStoreState state {};
    report("sheet model: selectAll and evaluate, 5,000 candidates", [&] {
        selection.selectAll(state.items);
        (void)selection.evaluate(state);
    });
    report("sheet model: one toggle and evaluate, 5,000 candidates", [&] {
        selection.setSelected(preview.candidates[2500].id, false);
        (void)selection.evaluate(state);
    });

    PersonalVocabularyStore empty(client, PersonalVocabularyCache(cache.path()), u"empty"_s);
    PersonalVocabularyImportPreviewView sheet(empty, preview);
    sheet.show();
    settle();
    report("sheet shown: selectAll and redraw, 5,000 candidates", [&] {
        sheet.selectAll();
        sheet.repaint();
    });
    bool ticked = false;
    report("sheet shown: one toggle and redraw, 5,000 candidates", [&] {
        sheet.setSelected(2500, ticked = !ticked);
        sheet.repaint();
    });
    sheet.hide();

    ManualClock clock;
    FakePrivacySettingsOpener privacySettings;
    const auto contacts = std::make_shared<FakeContacts>();
    report("page with 200 terms made and shown from scratch", [&] {
        PersonalVocabularyView page({store, contacts, privacySettings, clock});
        page.resize(880, 900);
        page.show();
        page.repaint();
        // The page's own fetch is left unanswered: the next page's store call is ignored.
    });

    WallAndCpuFigures stretches;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<PersonalVocabularyView> page;
        const auto [wall, cpu] = longestStretch(
            [&] {
                page = std::make_unique<PersonalVocabularyView>(
                    PersonalVocabularyView::Services {store, contacts, privacySettings, clock});
                page->resize(880, 900);
                page->show();
                // The server answers with the terms the store already shows.
                QTimer::singleShot(30, [&] {
                    client->last().snapshot->resolve(
                        vocabularySnapshot(numbered(u"stored term "_s, 200)));
                });
            },
            [&] {
                return page && !store.isRefreshing()
                    && page->findChild<VocabularyTermList *>()->row(199);
            });
        stretches.walls.push_back(wall);
        stretches.cpus.push_back(cpu);
        page.reset();
        settle();
    }
    std::printf("%-58s %8.2f ms median %8.2f ms max wall, %8.2f ms median %8.2f ms max cpu\n",
        "page with 200 terms and its store's answer: longest stretch", median(stretches.walls),
        *std::max_element(stretches.walls.begin(), stretches.walls.end()), median(stretches.cpus),
        *std::max_element(stretches.cpus.begin(), stretches.cpus.end()));

    const QString ligatures = cache.path() + u"/ligatures.txt"_s;
    QFile file(ligatures);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QString(349525, QChar(0xFDFA)).toUtf8()) != 1048575)
        return 1;
    file.close();
    // A store without an account never refreshes, which would hold the import back.
    PersonalVocabularyView page({empty, contacts, privacySettings, clock});
    page.resize(880, 900);
    report(
        "page: 1 MiB line of U+FDFA imported up to its sheet",
        [&] {
            page.show();
            VocabularyFileDialog::setNextAnswer(ligatures);
            page.beginFileImport();
            while (!page.importSheet())
                QCoreApplication::processEvents(
                    QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            // Hiding the page closes its sheet.
            page.hide();
        },
        5);
    return 0;
}
