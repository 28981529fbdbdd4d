// The vocabulary's two hot paths: importing the largest file a user may pick (1 MiB, 5,000 rows)
// up to its preview against a full vocabulary, and the context-term checks every dictation start
// runs on a full vocabulary (200 terms, 4,000 scalars). Each figure is the median of its runs,
// in wall-clock time.

#include "BenchmarkTiming.h"

#include "Vocabulary/PersonalVocabularyImportFile.h"
#include "Vocabulary/PersonalVocabularyRules.h"

#include "Fakes/RunTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

template<typename Work>
double medianMilliseconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    return median(std::move(times));
}

// A full vocabulary: 200 terms of 20 scalars, some with letters beyond ASCII.
QList<PersonalVocabularyTerm> fullVocabulary()
{
    QList<PersonalVocabularyTerm> items;
    for (int i = 0; i < 200; ++i) {
        QString term = (i % 2 ? u"Tromsø Straße %1"_s : u"Orbit Station %1"_s)
                           .arg(i, 3, 10, QLatin1Char('0'));
        term += QString(20 - term.size(), u'x');
        const QDateTime moment = QDateTime::currentDateTimeUtc();
        items.append({u"term%1"_s.arg(i, 11, 10, QLatin1Char('0')),
            u"0f8fad5b-d9cb-469f-a165-%1"_s.arg(i, 12, 10, QLatin1Char('0')), term, moment,
            moment});
    }
    return items;
}

// 5,000 rows of a term and a note, the notes padded so that the file is exactly 1 MiB.
QByteArray largestImportFile()
{
    constexpr qsizetype size = 1048576;
    constexpr int rows = 5000;
    QByteArray file = "\xEF\xBB\xBFterm,note\r\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray term
            = (i % 3 ? u"\"Café Nummer %1\","_s : u"Orbit Station %1,"_s).arg(i).toUtf8();
        const qsizetype left = size - file.size();
        const qsizetype rowSize = i == rows - 1 ? left : left / (rows - i);
        file += term + QByteArray(rowSize - term.size() - 2, 'n') + "\r\n";
    }
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QList<PersonalVocabularyTerm> items = fullVocabulary();

    QTemporaryDir folder;
    const QString path = folder.path() + u"/vocabulary.csv"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(largestImportFile()) != 1048576)
        return 1;
    file.close();

    qsizetype candidates = 0;
    const double import = medianMilliseconds(21, [&] {
        const auto preview = runTask(
            loadVocabularyImportFile(path, PersonalVocabularyTransferFormat::csv, items, {}));
        if (preview)
            candidates = preview.value().candidates.size();
    });
    std::printf("Import of a 1 MiB CSV file of 5,000 rows against 200 terms (target: under 150 "
                "ms)\n  read, parsed and previewed: %7.2f ms, %lld candidates\n",
        import, static_cast<long long>(candidates));

    QStringList context;
    constexpr int repetitions = 100;
    const double checks = medianMilliseconds(21, [&] {
        for (int i = 0; i < repetitions; ++i)
            context = validatedContextTerms(dictationVocabularyTerms(items));
    }) / repetitions;
    std::printf("Context terms of 200 terms, 4,000 scalars (target: under 1 ms)\n"
                "  both checks: %7.3f ms, %lld terms\n",
        checks, static_cast<long long>(context.size()));
    return 0;
}
