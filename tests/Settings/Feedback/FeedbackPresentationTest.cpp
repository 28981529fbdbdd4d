#include "Settings/Feedback/FeedbackPresentation.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FifoSwappedPath.h"
#include "Fakes/FolderFile.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/PendingReply.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

class FeedbackPresentationTest : public testing::Test
{
protected:
    // A file in the test's folder; its name decides its type.
    QString file(const QString &name, const QByteArray &content)
    {
        return writeFolderFile(folder, name, content);
    }
    // A text file of `size` bytes.
    QString textFile(const QString &name, qsizetype size)
    {
        return file(name, QByteArray(size, 'a'));
    }

    // Adds the files and waits until they were read.
    void add(const QStringList &paths)
    {
        presentation.addAttachments(paths);
        // Reading goes on after addAttachments() returns, so checking the attachments without this
        // wait would race with it. An empty list passes too, as nothing is then being added.
        EXPECT_TRUE(processEventsUntil([&] { return !presentation.isAddingAttachments(); }));
    }

    // A draft from Ada, ready to send.
    void writeDraft(const QStringList &paths = {})
    {
        // The address goes first because switching to another account empties the text. The blanks
        // around the text below let tests tell the trimmed description from the raw draft.
        presentation.setAccountEmail(u"ada@example.com"_s);
        presentation.setText(u"  The shortcut stops working.\n"_s);
        add(paths);
    }

    // Submits and waits until the submission reached the backend.
    void submit()
    {
        presentation.submit();
        // The draft must count as submitting at once, before the event loop has run.
        EXPECT_TRUE(presentation.isSubmitting());
        // Two endings are accepted: the backend is waiting for an answer, or the submission ended
        // before reaching it, as when a picked file has changed. A failed ASSERT here leaves just
        // this helper, not the calling test.
        ASSERT_TRUE(
            processEventsUntil([&] { return reply.isWaiting() || !presentation.isSubmitting(); }));
    }

    // Needs a submission that is already waiting in the backend, so call submit() first.
    void answer(FeedbackPresentation::SubmissionResult result)
    {
        reply.resolve(std::move(result));
        EXPECT_TRUE(processEventsUntil([&] { return !presentation.isSubmitting(); }));
    }

    QTemporaryDir folder;
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    PendingReply<FeedbackPresentation::SubmissionResult> reply;
    struct Sent
    {
        QString description;
        QList<FeedbackUpload> uploads;
    };
    std::vector<Sent> sent;
    // Declared last because its callback uses reply and sent: members are destroyed in reverse
    // order, so both outlive it.
    FeedbackPresentation presentation {pasteboard,
        [this](QString description,
            QList<FeedbackUpload> uploads) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            // Recorded before the coroutine suspends, so a test can inspect the uploads while the
            // submission is still open.
            sent.push_back({description, uploads});
            const auto answer = co_await reply.wait({});
            // A wait that ends without a value is reported as a cancellation, not as an error.
            co_return answer.value_or(Cancellation {});
        }};
};

TEST_F(FeedbackPresentationTest, PickedFilesAreCheckedAsABatch)
{
    struct Case
    {
        const char *label;
        // A function rather than a list, so that a case's files are written just when its turn
        // comes.
        std::function<QStringList()> files;
        std::optional<QString> message;
        // A batch is taken whole or not at all, so a refused one adds 0 files even if some of them
        // were fine.
        qsizetype added;
    };
    const Case cases[] {
        {"largest allowed", [&] { return QStringList {textFile(u"big.log"_s, 10485760)}; },
            std::nullopt, 1},
        {"one byte more", [&] { return QStringList {textFile(u"huge.log"_s, 10485761)}; },
            u"feedback.error.attachment_too_large"_s, 0},
        {"empty", [&] { return QStringList {textFile(u"empty.txt"_s, 0)}; },
            u"feedback.error.attachment_unreadable"_s, 0},
        {"six at once",
            [&] {
                QStringList paths;
                for (int index = 0; index < 6; ++index)
                    paths.append(textFile(u"note%1.txt"_s.arg(index), 3));
                return paths;
            },
            u"feedback.error.too_many_attachments"_s, 0},
        {"five over the total",
            [&] {
                QStringList paths;
                // The sizes add up to 5 × 5242880 + 1 = 26214401 bytes. Five files are allowed and
                // each is below the single-file limit of 10485760, so only the total can cause the
                // refusal.
                for (int index = 0; index < 5; ++index)
                    paths.append(textFile(u"part%1.txt"_s.arg(index), 5242880 + (index == 0)));
                return paths;
            },
            u"feedback.error.attachments_too_large"_s, 0},
        {"unknown extension", [&] { return QStringList {file(u"notes.markdown"_s, "# x")}; },
            u"feedback.error.unsupported_attachment"_s, 0},
        {"folder", [&] { return QStringList {folder.path()}; },
            u"feedback.error.unsupported_attachment"_s, 0},
        {"not a PNG", [&] { return QStringList {file(u"shot.png"_s, "GIF89a")}; },
            u"feedback.error.unsupported_attachment"_s, 0},
        {"missing", [&] { return QStringList {folder.filePath(u"gone.txt"_s)}; },
            u"feedback.error.attachment_unreadable"_s, 0},
        {"good and bad",
            [&] {
                // The text file would be accepted alone; the bare number in the JSON file makes
                // the whole batch fail.
                return QStringList {textFile(u"good.txt"_s, 4), file(u"bad.json"_s, "42")};
            },
            u"feedback.error.unsupported_attachment"_s, 0},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // Drops the attachments and message of the case before, which would otherwise count
        // towards this one's limits.
        presentation.reset();
        add(testCase.files());
        EXPECT_EQ(presentation.messageKey(), testCase.message);
        EXPECT_EQ(presentation.attachments().size(), testCase.added);
    }
}

TEST_F(FeedbackPresentationTest, AFileAlreadyAttachedIsSkippedSilently)
{
    const QString shot = file(u"shot.png"_s, pngSignature + "data");
    add({shot});
    ASSERT_EQ(presentation.attachments().size(), 1);
    EXPECT_EQ(presentation.attachments()[0].mimeType, u"image/png"_s);
    // Eight signature bytes plus the four of "data".
    EXPECT_EQ(presentation.attachments()[0].byteCount, 12);

    // The same file by another spelling. The folder "sub" is never created, so the path has to be
    // tidied as text before it is compared.
    add({QDir(folder.path()).filePath(u"./sub/../shot.png"_s)});
    EXPECT_EQ(presentation.attachments().size(), 1);
    EXPECT_FALSE(presentation.messageKey());

    // Four more make five: no more can be added until one goes.
    add({textFile(u"a.txt"_s, 1), textFile(u"b.txt"_s, 1), textFile(u"c.txt"_s, 1),
        textFile(u"d.txt"_s, 1)});
    EXPECT_EQ(presentation.attachments().size(), 5);
    EXPECT_FALSE(presentation.canAddAttachments());
    presentation.removeAttachment(shot);
    EXPECT_EQ(presentation.attachments().size(), 4);
    EXPECT_TRUE(presentation.canAddAttachments());
}

// The emoji with its skin tone is two scalars but four UTF-16 units, so 3999 + 2 gives 4001 and is
// refused. Counting visible characters would give 4000 and let it through.
TEST_F(FeedbackPresentationTest, TheDescriptionIsCountedInScalarsAfterTrimming)
{
    presentation.setAccountEmail(u"ada@example.com"_s);
    const struct
    {
        QString text;
        int length;
        bool valid;
    } cases[] {
        {u" \n\t "_s, 0, false},
        {u"👍🏽"_s, 2, true},
        {u"\n"_s + QString(4000, u'x') + u"  "_s, 4000, true},
        {QString(3999, u'x') + u"👍🏽"_s, 4001, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.length);
        presentation.setText(testCase.text);
        EXPECT_EQ(presentation.descriptionLength(), testCase.length);
        EXPECT_EQ(presentation.canSubmit(), testCase.valid);
        // Emptied for each case, so that the size below counts this case's copy alone.
        pasteboard->history.clear();
        presentation.copyDraft();
        EXPECT_EQ(pasteboard->history.size(), testCase.valid ? 1 : 0);
    }
}

TEST_F(FeedbackPresentationTest, ASuccessfulSubmissionSendsTheTrimmedTextAndEmptiesTheDraft)
{
    writeDraft({file(u"shot.png"_s, pngSignature + "data"), textFile(u"app.log"_s, 20)});
    submit();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].description, u"The shortcut stops working."_s);
    ASSERT_EQ(sent[0].uploads.size(), 2);
    EXPECT_EQ(sent[0].uploads[0].filename, u"shot.png"_s);
    EXPECT_EQ(sent[0].uploads[1].data, QByteArray(20, 'a'));

    answer(FeedbackSubmission {u"abcdefghij12345"_s});
    EXPECT_EQ(presentation.text(), QString());
    EXPECT_TRUE(presentation.attachments().isEmpty());
    EXPECT_EQ(presentation.messageKey(), u"feedback.submitted"_s);
}

TEST_F(FeedbackPresentationTest, AFailureKeepsTheDraftUntilTheNextKeystroke)
{
    writeDraft({textFile(u"app.log"_s, 20)});
    submit();
    answer(FeedbackSubmissionError::invalidResponse);
    EXPECT_EQ(presentation.messageKey(), u"feedback.error.invalid_response"_s);
    // The draft keeps its surrounding blanks, although the backend was given the trimmed text.
    EXPECT_EQ(presentation.text(), u"  The shortcut stops working.\n"_s);
    EXPECT_EQ(presentation.attachments().size(), 1);

    presentation.setText(presentation.text() + u"!"_s);
    EXPECT_FALSE(presentation.messageKey());
}

TEST_F(FeedbackPresentationTest, AFileChangedAfterPickingIsNotSent)
{
    struct Case
    {
        const char *label;
        std::function<void(const QString &)> change;
        QString message;
    };
    const Case cases[] {
        {"edited",
            [](const QString &path) {
                QFile out(path);
                // ReadWrite does not truncate, so one byte is replaced and the file stays 20 bytes
                // long. A comparison of sizes alone would miss this change.
                ASSERT_TRUE(out.open(QIODevice::ReadWrite));
                out.write("b");
            },
            u"feedback.error.attachment_changed"_s},
        {"truncated", [](const QString &path) { QFile::resize(path, 10); },
            u"feedback.error.attachment_changed"_s},
        {"deleted", [](const QString &path) { QFile::remove(path); },
            u"feedback.error.attachment_unreadable"_s},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        presentation.reset();
        sent.clear();
        // Written anew for each case, since the case before has altered or deleted it.
        const QString log = textFile(u"app.log"_s, 20);
        writeDraft({log});
        testCase.change(log);
        submit();
        // submit() has returned without a waiting backend: the file was checked again before
        // sending, and that ended the submission.
        EXPECT_FALSE(presentation.isSubmitting());
        EXPECT_EQ(presentation.messageKey(), testCase.message);
        EXPECT_TRUE(sent.empty());
        // The attachment stays in the draft, so the user can see it and remove it.
        EXPECT_EQ(presentation.attachments().size(), 1);
    }
}

TEST_F(FeedbackPresentationTest, ResetDuringASubmissionDropsItsOutcome)
{
    writeDraft();
    submit();
    presentation.reset();
    EXPECT_FALSE(presentation.isSubmitting());
    EXPECT_EQ(presentation.text(), QString());
    reply.resolve(FeedbackSubmissionError::network);
    // Nothing is expected to happen, so there is no condition to wait for; a few turns give the
    // late outcome its chance to show up wrongly.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(presentation.messageKey());
    EXPECT_FALSE(presentation.isSubmitting());
}

TEST_F(FeedbackPresentationTest, TheDraftBelongsToOneAccount)
{
    writeDraft();
    // Addresses are compared without surrounding blanks, so this is still the same account and the
    // draft survives.
    presentation.setAccountEmail(u" ada@example.com "_s);
    EXPECT_FALSE(presentation.text().isEmpty());

    presentation.setAccountEmail(u"grace@example.com"_s);
    EXPECT_EQ(presentation.text(), QString());
    EXPECT_EQ(presentation.accountEmail(), u"grace@example.com"_s);

    presentation.setText(u"Hello"_s);
    presentation.clearAccount();
    EXPECT_EQ(presentation.text(), QString());
    EXPECT_EQ(presentation.accountEmail(), QString());
    presentation.setText(u"Hello"_s);
    // Text can be written without an account, but it cannot be sent.
    EXPECT_FALSE(presentation.canSubmit());
}

} // namespace

namespace {

// A picked file swapped for a FIFO between its check and its open blocked a pool thread for
// ever: the form stayed "adding", and the quit waited for the pool. What is opened is what is
// checked.
TEST(FeedbackAttachmentTest, AFileSwappedForAFifoIsNeverWaitedFor)
{
    QTemporaryDir folder;
    FifoSwappedPath swapped(folder.path(), u"notes.txt"_s, "The shortcut stops working.");
    auto loading = std::async(std::launch::async, [&swapped] {
        int unexpected = 0;
        // The swap has to fall into a very short moment, so many attempts are made to hit it.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const auto loaded = FeedbackAttachment::load(swapped.path());
            // Two outcomes are right: the complete text, or a refusal as unsupported when the FIFO
            // was met. Another error or different content is counted as unexpected.
            if (loaded ? loaded.value().second.data != "The shortcut stops working."
                       : loaded.error() != FeedbackAttachmentError::unsupported)
                ++unexpected;
        }
        return unexpected;
    });
    // The wait is limited and its result kept first, because get() and the future's destructor
    // both block until the loop has ended.
    const bool returned = loading.wait_for(hangLimit) == std::future_status::ready;
    swapped.stop();
    EXPECT_TRUE(returned);
    EXPECT_EQ(loading.get(), 0);
}

} // namespace
