/*
 * Checks what a history row shows and offers for one record, without creating a widget. A test
 * takes the default record from makeRecord, alters it with a small function, turns it into a
 * HistoryRowContent through contentOf and compares the resulting fields; only the test of the time
 * asks HistoryCalendarTexts directly. Where many records matter, a table of cases is looped over,
 * and SCOPED_TRACE puts the case's name into a failure. Zone and locale are given explicitly, so
 * the results do not depend on the machine's settings.
 */
#include "History/HistoryPage/HistoryRowContent.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone berlinZone("Europe/Berlin");

// The change runs last, on the finished record, so it can override a default or replace the record
// entirely, as the translation test does.
TranscriptionRecord makeRecord(const std::function<void(TranscriptionRecord &)> &change = {})
{
    TranscriptionRecord record(QUuid::createUuid(), u"Hello there"_s,
        QDateTime(QDate(2025, 3, 6), QTime(14, 5), berlinZone), u"Mail"_s, std::nullopt);
    // A case written with {} carries an empty function, and calling one would throw
    // std::bad_function_call.
    if (change)
        change(record);
    return record;
}

// Sets both things playback depends on, the server's id and the name of the audio; cases that need
// one of them missing call this first and then take it away.
void withRemoteAudio(TranscriptionRecord &record)
{
    record.remoteID = u"rec123"_s;
    record.audioFilename = u"audio.m4a"_s;
}

// Sets the status alone, so it combines with withRemoteAudio: a failed record without audio on the
// server offers no retry.
void failed(TranscriptionRecord &record)
{
    record.cloudStatus = u"failed"_s;
}

HistoryRowContent contentOf(
    const TranscriptionRecord &record, HistoryRowPlayback playback = HistoryRowPlayback::idle)
{
    // The current moment is left null because no test that comes through here looks at a time or
    // day text.
    return HistoryRowContent::make(
        record, playback, HistoryCalendarTexts({QDateTime(), berlinZone, QLocale(u"en_US"_s)}));
}

// Keeps the menu's order, so comparing the result checks the order of the items as well as their
// presence.
QList<HistoryRecordAction> menuActions(const HistoryRowContent &content)
{
    QList<HistoryRecordAction> actions;
    for (const auto &item : content.menu)
        actions.append(item.action);
    return actions;
}

TEST(HistoryRowContentTest, TheStateLabelAndTheCaptionsColourFollowTheRecordsStatus)
{
    struct Case
    {
        const char *name;
        std::function<void(TranscriptionRecord &)> change;
        // No value means that the row must show no state label, which also holds for a status it
        // does not know.
        std::optional<HistoryRowLabel> state;
        bool warns;
    };
    const Case cases[] = {
        {"local, no status", {}, std::nullopt, false},
        {"completed", [](auto &r) { r.cloudStatus = u"completed"_s; }, std::nullopt, false},
        {"unknown status", [](auto &r) { r.cloudStatus = u"archived"_s; }, std::nullopt, false},
        {"failed", failed,
            HistoryRowLabel {L10n::string(u"history.status.failed"), u"exclamationmark.triangle"_s},
            true},
        {"queued", [](auto &r) { r.cloudStatus = u"queued"_s; },
            HistoryRowLabel {L10n::string(u"history.status.queued"), u"clock"_s}, false},
        {"processing", [](auto &r) { r.cloudStatus = u"processing"_s; },
            HistoryRowLabel {L10n::string(u"history.status.processing"), u"waveform"_s}, false},
        {"pending upload, whatever its status",
            [](auto &r) {
                // The two fields pull apart here: the pending upload decides the label,
                // "uploading" rather than "failed", while the failed status still makes the
                // captions warn.
                r.isPendingUpload = true;
                r.cloudStatus = u"failed"_s;
            },
            HistoryRowLabel {L10n::string(u"history.status.uploading"), u"arrow.up.circle"_s},
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRowContent content = contentOf(makeRecord(c.change));
        EXPECT_EQ(content.state, c.state);
        EXPECT_EQ(content.captionsWarn, c.warns);
    }
}

TEST(HistoryRowContentTest, PlayAndRetryNeedTheAudioOnTheServer)
{
    using A = HistoryRecordAction;
    struct Case
    {
        const char *name;
        std::function<void(TranscriptionRecord &)> change;
        bool playButton;
        bool retryButton;
        QList<HistoryRecordAction> menu;
    };
    const Case cases[] = {
        {"local", {}, false, false, {A::copy, A::remove}},
        {"completed with audio", withRemoteAudio, true, false, {A::copy, A::play, A::remove}},
        {"failed with audio",
            [](auto &r) {
                withRemoteAudio(r);
                failed(r);
            },
            true, true, {A::copy, A::play, A::retry, A::remove}},
        {"failed without a server id",
            [](auto &r) {
                withRemoteAudio(r);
                failed(r);
                // Has to come after withRemoteAudio, which would set the id again.
                r.remoteID.reset();
            },
            false, false, {A::copy, A::remove}},
        {"failed with an empty audio name",
            [](auto &r) {
                withRemoteAudio(r);
                failed(r);
                // An empty name counts as no audio, even though the server's id is there.
                r.audioFilename = QString();
            },
            false, false, {A::copy, A::remove}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRowContent content = contentOf(makeRecord(c.change));
        // Only the presence of the buttons matters here; the Play button's label is checked in the
        // next test.
        EXPECT_EQ(content.playButton.has_value(), c.playButton);
        EXPECT_EQ(content.retryButton.has_value(), c.retryButton);
        EXPECT_EQ(menuActions(content), c.menu);
    }
}

// A row whose recording plays, or is on its way, offers to stop it; the button of one on its way
// says so.
TEST(HistoryRowContentTest, ThePlayingOrLoadingRowOffersToPause)
{
    const QString play = L10n::string(u"history.audio.play");
    const QString pause = L10n::string(u"history.audio.pause");
    struct Case
    {
        const char *name;
        HistoryRowPlayback playback;
        // The button and the menu item differ only while loading: the button says that it loads,
        // the menu already says Pause.
        HistoryRowLabel button;
        QString menuTitle;
        HistoryRecordAction action;
    };
    const Case cases[] = {
        {"idle", HistoryRowPlayback::idle, {play, u"play.fill"_s}, play, HistoryRecordAction::play},
        {"loading", HistoryRowPlayback::loading,
            {L10n::string(u"history.audio.loading"), u"pause.fill"_s}, pause,
            HistoryRecordAction::pause},
        {"playing", HistoryRowPlayback::playing, {pause, u"pause.fill"_s}, pause,
            HistoryRecordAction::pause},
    };
    // One record serves all the cases, so the playback state is the only thing that changes
    // between them.
    const TranscriptionRecord record = makeRecord(withRemoteAudio);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRowContent content = contentOf(record, c.playback);
        EXPECT_EQ(content.playButton, c.button);
        // The item after Copy: a record with remote audio has the menu copy, play or pause,
        // remove.
        EXPECT_EQ(content.menu[1].title, c.menuTitle);
        EXPECT_EQ(content.menu[1].action, c.action);
        EXPECT_EQ(content.playbackAction, c.action);
    }
}

TEST(HistoryRowContentTest, TheTextIsShownVerbatimOrSaidToBeMissing)
{
    const HistoryRowContent spaced = contentOf(makeRecord([](auto &r) { r.text = u"  hi  "_s; }));
    EXPECT_EQ(spaced.text.transcript, u"  hi  "_s);
    EXPECT_TRUE(spaced.menu[0].isEnabled);

    // A space, a line break and an em space: text made only of whitespace counts as missing, and
    // Copy stays in its place but is disabled.
    const HistoryRowContent blank = contentOf(makeRecord([](auto &r) { r.text = u" \n\u2003"_s; }));
    EXPECT_TRUE(blank.text.isUnavailable());
    EXPECT_EQ(blank.menu[0].action, HistoryRecordAction::copy);
    EXPECT_FALSE(blank.menu[0].isEnabled);
}

TEST(HistoryRowContentTest, CaptionsShowTheSourceAndOnlyANamedDevice)
{
    const HistoryRowContent named = contentOf(makeRecord([](auto &r) {
        r.deviceName = u"Studio"_s;
        r.sourceApplication = QString();
    }));
    EXPECT_EQ(named.deviceName, u"Studio"_s);
    // An optional without a value never equals a QString, so this passes only if the empty name
    // was kept.
    EXPECT_EQ(named.sourceApplication, QString()) << "an empty name still takes its place";

    // The two captions treat an empty name differently: an empty device name is dropped, whereas
    // the source is left out only when it is absent.
    const HistoryRowContent unnamed = contentOf(makeRecord([](auto &r) {
        r.deviceName = QString();
        r.sourceApplication.reset();
    }));
    EXPECT_EQ(unnamed.deviceName, std::nullopt);
    EXPECT_EQ(unnamed.sourceApplication, std::nullopt);
}

TEST(HistoryRowContentTest, TheTimeIsTheLocalesHoursAndMinutesInTheUsersZone)
{
    const TranscriptionRecord record = makeRecord();
    const auto time = [&record](const QTimeZone &zone, const QString &locale) {
        return HistoryCalendarTexts({QDateTime::currentDateTime(), zone, QLocale(locale)})
            .time(record);
    };
    EXPECT_EQ(time(berlinZone, u"de_DE"_s), u"14:05"_s);
    // The expected text has a narrow no-break space (U+202F) before PM; an ordinary space would
    // not match.
    EXPECT_EQ(time(berlinZone, u"en_US"_s), u"2:05\u202FPM"_s);
    // In early March Berlin is at UTC+1 and London at UTC+0, so 14:05 becomes 13:05: the zone
    // passed in decides, not the one the record was made with.
    EXPECT_EQ(time(QTimeZone("Europe/London"), u"de_DE"_s), u"13:05"_s);
}

TEST(HistoryRowContentTest, ATranslationCaptionSaysWhetherItFailed)
{
    const auto translated = [](TextProcessingOutcome outcome) {
        return makeRecord([outcome](TranscriptionRecord &r) {
            // Builds the record anew to give it processing metadata, keeping the id, time and
            // source of the default one.
            r = TranscriptionRecord(r.id, u"مرحبا"_s, r.createdAt, r.sourceApplication,
                TextProcessingMetadata {TextProcessingOperation::translation,
                    TranslationTargetLanguage::arabic, outcome});
        });
    };
    const HistoryRowContent success = contentOf(translated(TextProcessingOutcome::success));
    // Stops the test here if there is no caption, since the next line dereferences it.
    ASSERT_TRUE(success.translationCaption);
    EXPECT_EQ(success.translationCaption->symbol, u"character.bubble"_s);
    EXPECT_FALSE(success.translationFailed);
    EXPECT_TRUE(success.isRightToLeft);

    const HistoryRowContent failure
        = contentOf(translated(TextProcessingOutcome::translationFailed));
    ASSERT_TRUE(failure.translationCaption);
    EXPECT_EQ(failure.translationCaption->symbol, u"exclamationmark.triangle"_s);
    EXPECT_TRUE(failure.translationFailed);

    const HistoryRowContent plain = contentOf(makeRecord());
    EXPECT_EQ(plain.translationCaption, std::nullopt);
    EXPECT_FALSE(plain.isRightToLeft);
}

} // namespace
