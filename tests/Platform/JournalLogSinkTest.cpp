/*
 * Checks where the log sink sends its lines: to standard error when its path is missing or holds
 * an ordinary file, and to the journal when a listening local socket is there.
 */
#include "Platform/Linux/JournalLogSink.h"

#include "Fakes/StderrCapture.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(JournalLogSinkTest, WritesToStandardErrorWhenNoJournalSocketExists)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // An existing path alone must not count as a journal, so the second case uses a file that is
    // no socket.
    const QString regularFile = directory.filePath(u"not-a-socket"_s);
    {
        QFile file(regularFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    for (const QString &path : {directory.filePath(u"missing"_s), regularFile}) {
        SCOPED_TRACE(path.toStdString());
        JournalLogSink sink(path);
        EXPECT_FALSE(sink.writesToJournal());

        StderrCapture capture;
        sink.write(LogLevel::info, LogCategory::performance, u"dictation_initialization a=1"_s);
        sink.write(LogLevel::error, LogCategory::textInsertion, u"text insertion role=\"x\""_s);
        // The level leaves no trace in the text: the info and the error line both consist of the
        // category in brackets and the message.
        EXPECT_EQ(capture.captured(),
            QByteArray("quillo[Performance] dictation_initialization a=1\n"
                       "quillo[TextInsertion] text insertion role=\"x\"\n"));
    }
}

TEST(JournalLogSinkTest, UsesTheJournalWhenItsSocketExists)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString socketPath = directory.filePath(u"socket"_s);
    QLocalServer server;
    ASSERT_TRUE(server.listen(socketPath));

    EXPECT_TRUE(JournalLogSink(socketPath).writesToJournal());
}

} // namespace
