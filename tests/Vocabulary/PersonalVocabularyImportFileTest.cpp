#include "Vocabulary/PersonalVocabularyImportFile.h"

#include "Fakes/OutcomeFailure.h"
#include "Fakes/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Format = PersonalVocabularyTransferFormat;
using TransferError = PersonalVocabularyTransferError;
using Failed = Failure<TransferError>;

class PersonalVocabularyImportFileTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = directory.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir directory;
};

TEST_F(PersonalVocabularyImportFileTest, AFileIsReadOnAWorkerUpToOneByteOverTheLimit)
{
    const QString fifo = directory.path() + u"/fifo"_s;
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char *name;
        QString path;
        std::optional<Failed> expected;
    };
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
        EXPECT_EQ(failure(runTask(loadVocabularyImportFile(c.path, Format::txt, {}))), c.expected);
    }

    const QString csv = write(u"terms.csv"_s, "\xEF\xBB\xBFterm\r\n\"Orbit\"\r\n");
    EXPECT_EQ(runTask(loadVocabularyImportFile(csv, Format::csv, {})),
        VocabularyImportFileResult(QStringList {u"Orbit"_s}));
}

TEST_F(PersonalVocabularyImportFileTest, StoppingEndsTheWaitAndTheReadSilently)
{
    const QString path = write(u"terms.txt"_s, QByteArray(1048576, 'a'));
    std::stop_source stop;
    RunningTask<VocabularyImportFileResult> loading(
        loadVocabularyImportFile(path, Format::txt, stop.get_token()));
    stop.request_stop();
    EXPECT_EQ(failure(loading.wait()), Failed(Cancellation {}));

    const std::atomic<bool> cancelled {true};
    EXPECT_EQ(
        failure(readVocabularyImportFile(path, Format::txt, cancelled)), Failed(Cancellation {}));
}

} // namespace
