/*
 * Checks how a transcription record turns its loosely typed stored strings into typed metadata,
 * status and text direction, and how records are filled from a server item or a new dictation. The
 * strings may hold values that no enum knows, so most cases ask what happens then: metadata is
 * dropped as a whole, while an unknown status or server operation falls back to a default.
 * Direction depends on the metadata first and on the text second.
 */
#include "History/TranscriptionRecord.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Op = TextProcessingOperation;
using Outcome = TextProcessingOutcome;
using Language = TranslationTargetLanguage;

// Sets the raw strings directly instead of going through the typed constructor, so the tables can
// also hold combinations that constructor could not produce.
TranscriptionRecord stored(std::optional<QString> mode, std::optional<QString> target,
    std::optional<QString> outcome, const QString &text = u"Hello"_s)
{
    TranscriptionRecord record;
    record.text = text;
    record.processingMode = std::move(mode);
    record.targetLanguage = std::move(target);
    record.processingOutcome = std::move(outcome);
    return record;
}

TEST(TranscriptionRecordTest, RebuildsOnlyValidMetadata)
{
    // One bad part voids all the metadata. "zh-Hans" and "zh" both read as simplified Chinese, but
    // a correction with a target, a translation with an empty or unknown target, and the
    // capitalised "Translation" each give nullopt.
    const struct
    {
        std::optional<QString> mode, target, outcome;
        std::optional<TextProcessingMetadata> expected;
    } cases[] = {
        {u"translation"_s, u"zh-Hans"_s, u"success"_s,
            TextProcessingMetadata {
                Op::translation, Language::simplifiedChinese, Outcome::success}},
        {u"translation"_s, u"zh"_s, u"success"_s,
            TextProcessingMetadata {
                Op::translation, Language::simplifiedChinese, Outcome::success}},
        {u"correction"_s, u"de"_s, u"success"_s, std::nullopt},
        {u"cleanup"_s, std::nullopt, u"cleanupFallback"_s,
            TextProcessingMetadata {Op::cleanup, std::nullopt, Outcome::cleanupFallback}},
        {u"translation"_s, u""_s, u"success"_s, std::nullopt},
        {u"translation"_s, u"xx"_s, u"success"_s, std::nullopt},
        {u"Translation"_s, u"de"_s, u"success"_s, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &example : cases)
        EXPECT_EQ(stored(example.mode, example.target, example.outcome).processingMetadata(),
            example.expected)
            << example.mode.value_or(u"-"_s).toStdString() << " "
            << example.target.value_or(u"-"_s).toStdString();
}

TEST(TranscriptionRecordTest, ReadsAServerRecord)
{
    CloudHistoryRecord item;
    item.id = u"server1"_s;
    item.clientRecordID = QUuid::createUuid();
    item.operation = u"cleanup"_s;
    // The server has one word for failure, and the operation decides its meaning: cleanup gives
    // cleanupFallback, and translation further down gives translationFailed.
    item.processingOutcome = u"failed"_s;
    item.status = CloudHistoryStatus::failed;
    const TranscriptionRecord cleanup = TranscriptionRecord::fromCloudItem(item);
    EXPECT_EQ(cleanup.processingMetadata(),
        (TextProcessingMetadata {Op::cleanup, std::nullopt, Outcome::cleanupFallback}));
    // Fields the server left empty are not treated alike: the device name stays an empty string,
    // while the audio file name and source application become nullopt.
    EXPECT_EQ(cleanup.deviceName, u""_s);
    EXPECT_EQ(cleanup.audioFilename, std::nullopt);
    EXPECT_EQ(cleanup.sourceApplication, std::nullopt);
    EXPECT_FALSE(cleanup.hasRemoteAudio());
    EXPECT_EQ(cleanup.cloudHistoryStatus(), CloudHistoryStatus::failed);
    // The record keeps the client's ID as its own, and the server's ID goes into remoteID.
    EXPECT_EQ(cleanup.id, item.clientRecordID);
    EXPECT_EQ(cleanup.remoteID, u"server1"_s);

    item.operation = u"translation"_s;
    item.targetLanguage = u"de"_s;
    EXPECT_EQ(TranscriptionRecord::fromCloudItem(item).processingMetadata(),
        (TextProcessingMetadata {Op::translation, Language::german, Outcome::translationFailed}));
    // An empty target is stored as nullopt. A translation can't do without one, so its metadata
    // disappears too.
    item.targetLanguage.clear();
    EXPECT_EQ(TranscriptionRecord::fromCloudItem(item).targetLanguage, std::nullopt);
    EXPECT_EQ(TranscriptionRecord::fromCloudItem(item).processingMetadata(), std::nullopt);
    // An operation the app doesn't know is stored as a correction, so the record still gets a
    // valid mode.
    item.operation = u"summarize"_s;
    item.processingOutcome = u"succeeded"_s;
    EXPECT_EQ(TranscriptionRecord::fromCloudItem(item).processingMode, u"correction"_s);
    // The server ID was set all along; adding the file name is what makes the audio available.
    item.audioFilename = u"a.m4a"_s;
    EXPECT_TRUE(TranscriptionRecord::fromCloudItem(item).hasRemoteAudio());
}

TEST(TranscriptionRecordTest, StatusAndTextRules)
{
    TranscriptionRecord record;
    // A missing status and an unknown one such as "gone" both read as completed.
    EXPECT_EQ(record.cloudHistoryStatus(), CloudHistoryStatus::completed);
    record.cloudStatus = u"gone"_s;
    EXPECT_EQ(record.cloudHistoryStatus(), CloudHistoryStatus::completed);
    // Text made up only of whitespace counts as no text, but a single letter after a space is
    // enough.
    record.text = u" \n\t "_s;
    EXPECT_FALSE(record.hasText());
    record.text = u" a"_s;
    EXPECT_TRUE(record.hasText());
}

TEST(TranscriptionRecordTest, DirectionFollowsTheTranslationOrTheText)
{
    // Begins with digits, which have no strong direction, so the test fails if only the first
    // character is examined.
    const QString hebrew = u"12 \u05E9\u05DC\u05D5\u05DD"_s;
    // A successful translation follows its target language even against the text: "Hello" marked
    // as Urdu is right to left, Hebrew text marked as French is not. A failed translation to
    // Arabic goes by the text again. With no letters at all, as in "12, 34!", the result is left
    // to right.
    const struct
    {
        std::optional<QString> mode, target, outcome;
        QString text;
        bool rightToLeft;
    } cases[] = {
        {u"translation"_s, u"ur"_s, u"success"_s, u"Hello"_s, true},
        {u"translation"_s, u"fr"_s, u"success"_s, hebrew, false},
        {u"translation"_s, u"ar"_s, u"translationFailed"_s, u"Hello"_s, false},
        {std::nullopt, std::nullopt, std::nullopt, u"12 abc"_s, false},
        {std::nullopt, std::nullopt, std::nullopt, hebrew, true},
        {std::nullopt, std::nullopt, std::nullopt, u"12, 34!"_s, false},
    };
    for (const auto &example : cases)
        EXPECT_EQ(
            stored(example.mode, example.target, example.outcome, example.text).isRightToLeft(),
            example.rightToLeft)
            << example.text.toStdString();
}

TEST(TranscriptionRecordTest, ADictationStoresItsMetadataAsText)
{
    const TranscriptionRecord none(QUuid::createUuid(), u"x"_s, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(none.processingMode, std::nullopt);
    EXPECT_EQ(none.processingOutcome, std::nullopt);
    const TranscriptionRecord translated(QUuid::createUuid(), u"x"_s, {}, u"Mail"_s,
        TextProcessingMetadata {
            Op::cleanupAndTranslation, Language::simplifiedChinese, Outcome::translationFailed});
    EXPECT_EQ(translated.processingMode, u"cleanupAndTranslation"_s);
    // Simplified Chinese is written as "zh"; the longer "zh-Hans" is accepted when reading but not
    // produced here.
    EXPECT_EQ(translated.targetLanguage, u"zh"_s);
    EXPECT_EQ(translated.processingOutcome, u"translationFailed"_s);
}

} // namespace
