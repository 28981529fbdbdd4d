#include "Vocabulary/VocabularyPage/VocabularyImportPreparation.h"

#include "Fakes/EventLoop.h"
#include "Fakes/PendingReply.h"
#include "Fakes/VocabularyTerms.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Status = PersonalVocabularyImportCandidateStatus;

// A source whose reading waits for the test to answer it.
struct PendingSource
{
    std::shared_ptr<PendingReply<VocabularySourceResult>> reply
        = std::make_shared<PendingReply<VocabularySourceResult>>();
    int reads = 0;

    VocabularyImportPreparation::Read read()
    {
        return [this](std::stop_token stop) -> QCoro::Task<VocabularySourceResult> {
            ++reads;
            const auto answered = co_await reply->wait(stop);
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
        QObject::connect(&preparation, &VocabularyImportPreparation::failed,
            [this](PersonalVocabularyTransferError error) { errors.append(error); });
    }

    VocabularyImportPreparation preparation;
    PendingSource source;
    QList<PersonalVocabularyImportPreview> previews;
    QList<PersonalVocabularyTransferError> errors;
};

TEST_F(VocabularyImportPreparationTest, ThePreviewIsBuiltAgainstTheItemsOfItsStart)
{
    preparation.start(
        PersonalVocabularyImportSource::csv, source.read(), vocabularyTerms({u"Orbit"_s}));
    EXPECT_TRUE(preparation.isPreparing());
    preparation.start(PersonalVocabularyImportSource::txt, source.read(), {});
    processPendingEvents();
    EXPECT_EQ(source.reads, 1);

    source.reply->resolve(QStringList {u"orbit"_s, u"Kiruna"_s});
    processPendingEvents();
    EXPECT_FALSE(preparation.isPreparing());
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0].source, PersonalVocabularyImportSource::csv);
    EXPECT_EQ(previews[0].candidates[0].status, Status::existing);
    EXPECT_EQ(previews[0].candidates[1].status, Status::available);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(VocabularyImportPreparationTest, FailuresAreReportedAndCancellationsAreNot)
{
    preparation.start(PersonalVocabularyImportSource::txt, source.read(), {});
    processPendingEvents();
    source.reply->resolve(PersonalVocabularyTransferError::fileTooLarge);
    processPendingEvents();
    EXPECT_EQ(errors, QList({PersonalVocabularyTransferError::fileTooLarge}));

    PendingSource cancelled;
    preparation.start(PersonalVocabularyImportSource::txt, cancelled.read(), {});
    processPendingEvents();
    cancelled.reply->resolve(Cancellation {});
    processPendingEvents();
    EXPECT_FALSE(preparation.isPreparing());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(VocabularyImportPreparationTest, AResetStopsTheReadingAndItsLateAnswerChangesNothing)
{
    preparation.start(PersonalVocabularyImportSource::txt, source.read(), {});
    processPendingEvents();
    preparation.reset();
    EXPECT_FALSE(preparation.isPreparing());
    processPendingEvents();
    EXPECT_FALSE(source.reply->isWaiting());

    PendingSource next;
    preparation.start(PersonalVocabularyImportSource::csv, next.read(), {});
    source.reply->resolve(QStringList {u"late"_s});
    processPendingEvents();
    EXPECT_TRUE(preparation.isPreparing());
    EXPECT_TRUE(previews.isEmpty());
}

} // namespace
