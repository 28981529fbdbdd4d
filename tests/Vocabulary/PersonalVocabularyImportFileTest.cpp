/*
 * Checks reading a vocabulary file from disk and turning it into an import preview.
 * readVocabularyImportFile reads on the calling thread and returns plain terms, giving up when its
 * flag is set; loadVocabularyImportFile does the work in a task with a stop token and returns the
 * preview against the existing items. Much of the input is chosen because it could block or swamp
 * a reader: oversized files, a folder, a pipe and a path that changes while it is read.
 */
#include "Vocabulary/PersonalVocabularyImportFile.h"

#include "Fakes/FifoSwappedPath.h"
#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"
#include "Fakes/VocabularyTerms.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <sys/stat.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Format = PersonalVocabularyTransferFormat;
using TransferError = PersonalVocabularyTransferError;
using Failed = Failure<TransferError>;
using Status = PersonalVocabularyImportCandidateStatus;

// A failed preview gives an empty list, so a comparison with the expected terms fails without
// touching a missing value.
QStringList candidateTerms(const VocabularyImportPreviewResult &preview)
{
    QStringList terms;
    if (preview) {
        for (const PersonalVocabularyImportCandidate &candidate : preview.value().candidates)
            terms.append(candidate.term);
    }
    return terms;
}

class PersonalVocabularyImportFileTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = directory.path() + u'/' + name;
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return one. The file is flushed and closed when it goes out of scope.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir directory;
};

TEST_F(PersonalVocabularyImportFileTest, AFileIsReadOnAWorkerUpToOneByteOverTheLimit)
{
    const QString fifo = directory.path() + u"/fifo"_s;
    // Nothing here opens the other end, so an ordinary blocking open for reading would not return.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char *name;
        QString path;
        std::optional<Failed> expected;
    };
    // The limit is 1048576 bytes: 1048575 letters and a line feed just fit, 1048577 letters do
    // not. The first file holds one enormous term, which still does not fail the load.
    const Case cases[] = {
        {"1 MiB", write(u"limit.txt"_s, QByteArray(1048575, 'a') + '\n'), std::nullopt},
        {"1 MiB and a byte", write(u"over.txt"_s, QByteArray(1048577, 'a')),
            Failed(TransferError::fileTooLarge)},
        {"missing", directory.path() + u"/missing.txt"_s, Failed(TransferError::unreadableFile)},
        {"a folder", directory.path(), Failed(TransferError::unreadableFile)},
        // Its read would wait for a writer for ever.
        {"a pipe", fifo, Failed(TransferError::unreadableFile)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            failure(runTask(loadVocabularyImportFile(c.path, Format::txt, {}, {}))), c.expected);
    }

    // The byte order mark, the header line, CRLF and the quotes all go, which leaves Orbit. The
    // last hex escape ends at the t because t is not a hex digit; a header starting with a to f
    // would be swallowed by it.
    const QString csv = write(u"terms.csv"_s, "\xEF\xBB\xBFterm\r\n\"Orbit\"\r\n");
    const std::atomic<bool> running {false};
    EXPECT_EQ(readVocabularyImportFile(csv, Format::csv, running),
        VocabularyImportFileResult(QStringList {u"Orbit"_s}));
}

// The preview comes back built, against the items given when the reading began, so that the
// interface thread only shows it.
TEST_F(PersonalVocabularyImportFileTest, ThePreviewIsBuiltWithTheReadAgainstTheItemsGiven)
{
    // Letter case is ignored when comparing: orbit matches the stored Orbit, Kiruna is new, KIRUNA
    // repeats a term of the same file, and three hyphens are no valid term. All four stay in the
    // preview, in file order and with their own spelling.
    const QString csv = write(u"terms.CSV"_s, "term\r\norbit\r\nKiruna\r\nKIRUNA\r\n---\r\n");
    const VocabularyImportPreviewResult preview
        = runTask(loadVocabularyImportFile(csv, Format::csv, vocabularyTerms({u"Orbit"_s}), {}));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview.value().source, PersonalVocabularyImportSource::csv);
    QList<Status> statuses;
    for (const PersonalVocabularyImportCandidate &candidate : preview.value().candidates)
        statuses.append(candidate.status);
    EXPECT_EQ(statuses,
        QList({Status::existing, Status::available, Status::sourceDuplicate, Status::invalid}));
    EXPECT_EQ(
        candidateTerms(preview), QStringList({u"orbit"_s, u"Kiruna"_s, u"KIRUNA"_s, u"---"_s}));

    // The source follows the format passed in.
    const QString text = write(u"terms.txt"_s, "Orbit\n");
    EXPECT_EQ(runTask(loadVocabularyImportFile(text, Format::txt, {}, {})).value().source,
        PersonalVocabularyImportSource::txt);
}

// A path checked as a file and then swapped for a FIFO blocked its reader in open() for ever, a
// pool thread with it, and the quit that waits for the pool: what is opened is what is checked.
TEST_F(PersonalVocabularyImportFileTest, AFileSwappedForAFifoIsNeverWaitedFor)
{
    // Declared before the future, so the future is destroyed first; its destructor waits for the
    // reading thread, which uses this object.
    FifoSwappedPath swapped(directory.path(), u"terms.txt"_s, "Orbit\n");
    auto reading = std::async(std::launch::async, [&swapped] {
        const std::atomic<bool> running {false};
        int unexpected = 0;
        // An attempt may meet the file or the FIFO. The term Orbit and the error unreadableFile
        // are both fine, and anything else is counted. A reader that blocks would not get to the
        // return.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            const auto terms = readVocabularyImportFile(swapped.path(), Format::txt, running);
            if (terms ? terms.value() != QStringList {u"Orbit"_s}
                      : failure(terms) != Failed(TransferError::unreadableFile))
                ++unexpected;
        }
        return unexpected;
    });
    // wait_for limits the wait, which get() does not. The outcome is noted here and checked after
    // stop(), since leaving the test early would still wait in the future's destructor.
    const bool returned = reading.wait_for(hangLimit) == std::future_status::ready;
    swapped.stop();
    EXPECT_TRUE(returned);
    EXPECT_EQ(reading.get(), 0);
}

TEST_F(PersonalVocabularyImportFileTest, StoppingEndsTheWaitAndTheReadSilently)
{
    // Exactly at the limit, so the size cannot be what fails the load.
    const QString path = write(u"terms.txt"_s, QByteArray(1048576, 'a'));
    std::stop_source stop;
    RunningTask<VocabularyImportPreviewResult> loading(
        loadVocabularyImportFile(path, Format::txt, {}, stop.get_token()));
    stop.request_stop();
    EXPECT_EQ(failure(loading.wait()), Failed(Cancellation {}));

    // Set before the read starts: the call reports the cancellation and no terms.
    const std::atomic<bool> cancelled {true};
    EXPECT_EQ(
        failure(readVocabularyImportFile(path, Format::txt, cancelled)), Failed(Cancellation {}));
}

} // namespace
