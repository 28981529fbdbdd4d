/*
 * Checks what the recorder does with a dictation that has ended: whether an entry is written, in
 * which of the fake store's two record lists it lands, and whether the audio file is handed over
 * for deletion. The fixture shares one fake store with the recorder, so a test sets the store's
 * switches, calls the recorder and then reads the store's lists. One test drives the same recorder
 * through the collection of ended recordings, and the last one checks the metadata built for a
 * failed entry without any store.
 */
#include "Dictation/DictationHistoryRecorder.h"

#include "Dictation/EndedRecordings.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeHistoryStore.h"
#include "Fakes/FakeRecordingArchive.h"
#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Metadata the recorder accepts: a cleanup needs no target language. A translation without one is
// refused further down.
const TextProcessingMetadata cleanedUp {
    TextProcessingOperation::cleanup, std::nullopt, TextProcessingOutcome::success};

class DictationHistoryRecorderTest : public LocalizationFixture
{
protected:
    // Makes a new id on each call, so two calls stand for two dictations. A test about saving the
    // same dictation twice has to keep one value and pass it again.
    DictationHistoryRecorder::Session session(bool withRecording = true) const
    {
        DictationHistoryRecorder::Session value {QUuid::createUuid(),
            DictationSessionKind::dictation, true, u"Text Editor"_s,
            {WritingStyle::deep(), false, TranslationTargetLanguage::english, false}, std::nullopt};
        // Without a recording the archive stays empty, which changes the reason that a failed
        // entry gives.
        if (withRecording)
            value.archive = RecordingArchiveResult {recording, 1500, 4096, QString(64, u'a')};
        return value;
    }

    std::shared_ptr<FakeHistoryStore> history = std::make_shared<FakeHistoryStore>();
    // Must stay below the store: members are initialised in the order of their declaration, and
    // the recorder is built from the store.
    DictationHistoryRecorder recorder {history};
    QUrl recording = QUrl::fromLocalFile(u"/tmp/Quillo-RecordingArchive/a.m4a"_s);
};

TEST_F(DictationHistoryRecorderTest, ADeliveredResultIsSavedOnceWhereTheHistoryKeepsIt)
{
    // Combines the two switches of the fake store with the session's own storage setting, which is
    // turned off in the first row alone.
    enum class Store { storageOff, local, cloud, cloudDisabled };
    struct Case
    {
        const char *name;
        Store store;
        QString text;
        HistorySaveResult expected;
        std::size_t local;
        std::size_t cloud;
        bool recordingDiscarded;
    };
    // Storage off leaves the recording alone, while a blank text, a local history and a cloud
    // history that keeps nothing give it up. The blank row holds just white space, so nothing is
    // left of it after trimming, and " Hi " is stored as "Hi".
    const Case cases[] = {
        {"storage off", Store::storageOff, u"Hi"_s, HistorySaveResult::ignored, 0, 0, false},
        {"blank text", Store::local, u" \n "_s, HistorySaveResult::ignored, 0, 0, true},
        {"local history keeps no audio", Store::local, u" Hi "_s, HistorySaveResult::persisted, 1,
            0, true},
        {"cloud history takes the recording", Store::cloud, u"Hi"_s, HistorySaveResult::persisted,
            0, 1, false},
        {"cloud history with 0 days", Store::cloudDisabled, u"Hi"_s, HistorySaveResult::ignored, 0,
            0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each row keeps the counts from adding up. The recorder has to be
        // replaced with it, since it would go on writing to the store of the row before.
        history = std::make_shared<FakeHistoryStore>();
        recorder = DictationHistoryRecorder(history);
        history->cloudBacked = c.store == Store::cloud || c.store == Store::cloudDisabled;
        history->keepsCloud = c.store != Store::cloudDisabled;
        auto delivered = session();
        delivered.storageEnabled = c.store != Store::storageOff;

        EXPECT_EQ(recorder.saveDelivered(delivered, u"hi"_s, {c.text, cleanedUp, std::nullopt}),
            c.expected);

        EXPECT_EQ(history->localRecords.size(), c.local);
        EXPECT_EQ(history->cloudRecords.size(), c.cloud);
        // The row says yes or no, the store keeps a list: a recording that is given up must appear
        // there exactly once.
        EXPECT_EQ(history->discardedFiles.size(), c.recordingDiscarded ? 1u : 0u);
        if (c.local == 1) {
            EXPECT_EQ(history->localRecords[0].text, u"Hi"_s);
        }
        if (c.cloud == 1) {
            // The entry keeps the spoken text "hi" beside the delivered "Hi", and carries the
            // session's recording along instead of discarding it.
            const auto &record = history->cloudRecords[0];
            EXPECT_EQ(record.sourceText, u"hi"_s);
            EXPECT_FALSE(record.failed);
            EXPECT_EQ(record.safeError, std::nullopt);
            EXPECT_EQ(record.archive->url, recording);
        }
    }
}

TEST_F(DictationHistoryRecorderTest, OneSessionNeverLeavesTwoEntriesAndBadMetadataIsRefused)
{
    // One value is used for the three calls below, so they share the session id.
    const auto delivered = session();
    EXPECT_EQ(recorder.saveDelivered(delivered, u"hi"_s, {u"Hi"_s, cleanedUp, std::nullopt}),
        HistorySaveResult::persisted);
    EXPECT_EQ(recorder.saveDelivered(delivered, u"hi"_s, {u"Hi"_s, cleanedUp, std::nullopt}),
        HistorySaveResult::ignored);
    // A failure reported after the delivery adds nothing either. The sum over both lists would
    // show a second entry wherever it was put.
    recorder.saveFailed(delivered, {}, {}, HistorySafeError::speechUnavailable);
    EXPECT_EQ(history->localRecords.size() + history->cloudRecords.size(), 1u);

    // Claims a successful translation but names no target language.
    const TextProcessingMetadata invalid {
        TextProcessingOperation::translation, std::nullopt, TextProcessingOutcome::success};
    // Uses a new session, so the refusal comes from the metadata and not from the id that was
    // already saved. The result is failed, not ignored, and the store receives a message to show.
    EXPECT_EQ(recorder.saveDelivered(session(), u"hi"_s, {u"Hi"_s, invalid, std::nullopt}),
        HistorySaveResult::failed);
    EXPECT_EQ(history->errorMessage, L10n::string(u"error.history.invalid_metadata"));
}

// A cloud entry's files are written after the call: what became of it is told when the history
// tells it, a failed write as a failure.
TEST_F(DictationHistoryRecorderTest, ACloudEntryWrittenLaterIsToldWhenItsFilesAre)
{
    history->cloudBacked = true;
    // Makes the fake keep the completion callback in its unsettled list instead of answering
    // within the call.
    history->settlesLater = true;
    for (const HistorySaveResult written : {HistorySaveResult::persisted, HistorySaveResult::failed}) {
        std::vector<HistorySaveResult> told;
        // An empty return value means that the outcome is still open and will come through the
        // last callback. The callback before it lends the archive to whoever asks; the session
        // made there has another id, but just its archive is used, and that names the same
        // recording.
        const auto saved = recorder.saveDelivered(
            session(), u"hi"_s, {u"Hi"_s, cleanedUp, std::nullopt},
            [this](const auto &use) { use(session().archive); },
            [&told](HistorySaveResult result) { told.push_back(result); });
        EXPECT_EQ(saved, std::nullopt);
        EXPECT_TRUE(told.empty());
        ASSERT_EQ(history->unsettled.size(), 1u);
        // Empties the list before the callback runs, so the next round again finds exactly one
        // waiting entry.
        std::exchange(history->unsettled, {}).front()(written);
        EXPECT_EQ(told, std::vector {written});
    }
}

TEST_F(DictationHistoryRecorderTest, AFailedEntryGoesOnlyToACloudHistoryThatKeepsIt)
{
    history->cloudBacked = true;
    // Both texts are passed with spaces around them, and the entry holds "said".
    recorder.saveFailed(session(), u" said "_s, u" said "_s, HistorySafeError::processingFailed);
    recorder.saveFailed(session(false), {}, {}, HistorySafeError::speechUnavailable);
    ASSERT_EQ(history->cloudRecords.size(), 2u);
    EXPECT_TRUE(history->cloudRecords[0].failed);
    EXPECT_EQ(history->cloudRecords[0].text, u"said"_s);
    EXPECT_EQ(history->cloudRecords[0].safeError, HistorySafeError::processingFailed);
    // Without a recording the reason is that the audio is missing.
    EXPECT_EQ(history->cloudRecords[1].safeError, HistorySafeError::audioUnavailable);

    // A failed question leaves its recording alone and writes no entry: the count at the end of
    // the test is still the 2 from above.
    auto ask = session();
    ask.kind = DictationSessionKind::askAnything;
    recorder.saveFailed(ask, {}, {}, HistorySafeError::noSpeech);
    EXPECT_TRUE(history->discardedFiles.empty());

    // A history that is not backed by the cloud takes no failed entry, so the recording is
    // discarded instead.
    history->cloudBacked = false;
    recorder.saveFailed(session(), {}, {}, HistorySafeError::noSpeech);
    EXPECT_EQ(history->cloudRecords.size(), 2u);
    EXPECT_EQ(history->discardedFiles, std::vector {recording});
}

// Dropping the ended recordings hands the completed file nobody took to the history, which
// deletes it off this thread; a taken file and one still being completed are not its.
TEST_F(DictationHistoryRecorderTest, AnEndedRecordingNobodyTookIsDiscardedThroughTheHistory)
{
    std::vector<std::shared_ptr<FakeRecordingArchive>> archives;
    for (int made = 0; made < 3; ++made) {
        auto archive = std::make_shared<FakeRecordingArchive>();
        archive->append(QByteArray(640, 'a'));
        archive->setEnabled(true);
        archives.push_back(std::move(archive));
    }
    // The third archive holds its completion back, so its file is still pending when the
    // collection is destroyed.
    archives[2]->holdsFinish = true;
    const QUuid left = QUuid::createUuid();
    const QUuid taken = QUuid::createUuid();
    {
        // The inner block sets the lifetime: leaving it destroys the collection, and that is when
        // the callback passes on what is left.
        EndedRecordings ended([this](const RecordingArchiveResult &recording) {
            recorder.discard(recording);
        });
        ended.finish(left, archives[0], 1000);
        ended.finish(taken, archives[1], 1000);
        ended.finish(QUuid::createUuid(), archives[2], 1000);
        // The outer optional tells whether the archive has finished, the inner one whether it
        // produced a file.
        std::optional<std::optional<RecordingArchiveResult>> took;
        // The archives hand out their files in the order they were finished.
        ASSERT_TRUE(processEventsUntil([&] { return (took = ended.take(taken)).has_value(); }));
        ASSERT_TRUE(*took);
        // While the collection lives, a completed file can still be taken, so none is discarded
        // yet.
        EXPECT_TRUE(history->discardedFiles.empty());
    }
    // One entry for three recordings: the one that was left behind, not the taken one and not the
    // pending one.
    EXPECT_EQ(history->discardedFiles,
        std::vector {QUrl(u"file:///tmp/Quillo-RecordingArchive/fake.m4a"_s)});
}

TEST(DictationHistoryRecorderMetadataTest, AFailedEntryNamesWhatWasAskedOfTheText)
{
    struct Case
    {
        const char *name;
        TextProcessingConfiguration configuration;
        TextProcessingMetadata expected;
    };
    const auto fallback = TextProcessingOutcome::cleanupFallback;
    // The translation row also has the deep style, yet translation decides the operation and
    // brings its own outcome. In the other rows the style picks the operation, without a target
    // language: direct gives original, light gives cleanup.
    const Case cases[] = {
        {"translation", {WritingStyle::deep(), true, TranslationTargetLanguage::german, false},
            {TextProcessingOperation::translation, TranslationTargetLanguage::german,
                TextProcessingOutcome::translationFailed}},
        {"direct", {WritingStyle::direct()},
            {TextProcessingOperation::original, std::nullopt, fallback}},
        {"correction", {WritingStyle::correction()},
            {TextProcessingOperation::correction, std::nullopt, fallback}},
        {"light", {WritingStyle::light()},
            {TextProcessingOperation::cleanup, std::nullopt, fallback}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DictationHistoryRecorder::failedMetadata(c.configuration), c.expected);
    }
}

} // namespace

} // namespace Quillo
