/*
 * Drives a vocabulary import preparation through readings that stay open until the test answers
 * them. The fixture collects the previews and errors the preparation signals, and each test starts
 * a reading, runs the event loop, resolves the reply and runs the loop again before checking what
 * arrived. Between them the tests cover success, failure, cancellation and a reset with a late
 * answer.
 */
#include "Vocabulary/VocabularyPage/VocabularyImportPreparation.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PendingReply.h"
#include "Fakes/VocabularyTerms.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// A source whose reading and preview wait for the test to answer them.
struct PendingSource
{
    std::shared_ptr<PendingReply<VocabularyImportPreviewResult>> reply
        = std::make_shared<PendingReply<VocabularyImportPreviewResult>>();
    // Counted when the coroutine body runs, not when read() is called, so it shows whether the
    // preparation really began the reading.
    int reads = 0;

    VocabularyImportPreparation::Read read()
    {
        return [this](std::stop_token stop) -> QCoro::Task<VocabularyImportPreviewResult> {
            ++reads;
            const auto answered = co_await reply->wait(stop);
            // A wait that ends without an answer becomes a Cancellation, so a stopped reading
            // still finishes with a result.
            if (!answered)
                co_return Cancellation {};
            co_return *answered;
        };
    }
};

class VocabularyImportPreparationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&preparation, &VocabularyImportPreparation::previewReady,
            [this](const PersonalVocabularyImportPreview &preview) { previews.append(preview); });
        // Errors and previews go into separate lists, so a test can also check that the other kind
        // of report never came.
        QObject::connect(&preparation, &VocabularyImportPreparation::failed,
            [this](PersonalVocabularyTransferError error) { errors.append(error); });
    }

    VocabularyImportPreparation preparation;
    PendingSource source;
    QList<PersonalVocabularyImportPreview> previews;
    QList<PersonalVocabularyTransferError> errors;
};

TEST_F(VocabularyImportPreparationTest, OnePreparationRunsAtATimeAndReportsItsPreview)
{
    preparation.start(source.read());
    EXPECT_TRUE(preparation.isPreparing());
    PendingSource second;
    preparation.start(second.read());
    // Events run before the counts are read, so a second reading that was merely queued would show
    // up as well.
    processPendingEvents();
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(second.reads, 0);

    const PersonalVocabularyImportPreview built
        = buildVocabularyImportPreview(PersonalVocabularyImportSource::csv,
            {u"orbit"_s, u"Kiruna"_s}, vocabularyTerms({u"Orbit"_s}));
    source.reply->resolve(built);
    processPendingEvents();
    EXPECT_FALSE(preparation.isPreparing());
    EXPECT_EQ(previews, QList {built});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(VocabularyImportPreparationTest, FailuresAreReportedAndCancellationsAreNot)
{
    preparation.start(source.read());
    processPendingEvents();
    source.reply->resolve(PersonalVocabularyTransferError::fileTooLarge);
    processPendingEvents();
    EXPECT_EQ(errors, QList({PersonalVocabularyTransferError::fileTooLarge}));

    PendingSource cancelled;
    preparation.start(cancelled.read());
    processPendingEvents();
    cancelled.reply->resolve(Cancellation {});
    processPendingEvents();
    EXPECT_FALSE(preparation.isPreparing());
    // The one error is still fileTooLarge from the first reading; the cancellation added neither
    // an error nor a preview.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(VocabularyImportPreparationTest, AResetStopsTheReadingAndItsLateAnswerChangesNothing)
{
    preparation.start(source.read());
    processPendingEvents();
    preparation.reset();
    EXPECT_FALSE(preparation.isPreparing());
    processPendingEvents();
    // The reset asks the reading to stop, and once the events have run its wait must have ended
    // without any answer being given.
    EXPECT_FALSE(source.reply->isWaiting());

    PendingSource next;
    preparation.start(next.read());
    // The old reply is answered only after the next reading has started. If that answer were taken
    // for the new reading's, a preview would appear and isPreparing() would turn false.
    source.reply->resolve(
        buildVocabularyImportPreview(PersonalVocabularyImportSource::txt, {u"late"_s}, {}));
    processPendingEvents();
    EXPECT_TRUE(preparation.isPreparing());
    EXPECT_TRUE(previews.isEmpty());
}

} // namespace
