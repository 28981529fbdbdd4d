/*
 * Turns a record and its playback into the plain values a row draws, so the row itself makes no
 * decisions about status. Captions, buttons and menu items are derived from the same few facts:
 * whether the cloud status is failed, whether there is remote audio, and whether playback is idle.
 * The spoken identity is composed last, from the time and text already filled in.
 */
#include "History/HistoryPage/HistoryRowContent.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

std::optional<HistoryRowLabel> stateLabel(const TranscriptionRecord &record)
{
    // A pending upload takes precedence over the cloud status, which is not consulted then. A
    // completed record has no label.
    if (record.isPendingUpload)
        return HistoryRowLabel {L10n::string(u"history.status.uploading"), u"arrow.up.circle"_s};
    switch (record.cloudHistoryStatus()) {
    case CloudHistoryStatus::completed:
        return std::nullopt;
    case CloudHistoryStatus::failed:
        return HistoryRowLabel {
            L10n::string(u"history.status.failed"), u"exclamationmark.triangle"_s};
    case CloudHistoryStatus::queued:
        return HistoryRowLabel {L10n::string(u"history.status.queued"), u"clock"_s};
    case CloudHistoryStatus::processing:
        return HistoryRowLabel {L10n::string(u"history.status.processing"), u"waveform"_s};
    }
    return std::nullopt;
}

// The words a screen reader says of the record before its buttons: its time and the start of its
// text, on one line.
QString recordIdentity(const QString &time, const HistoryRecordTextPresentation &text)
{
    // Counted in UTF-16 units. A text of 50 is cut to 40 and gets an ellipsis; if the 40th is the
    // first half of a pair, 39 remain. A text of exactly 40 is kept whole.
    constexpr qsizetype start = 40;
    if (!text.transcript)
        return time + u", "_s + L10n::string(u"history.record.no_text");
    // Line breaks and runs of white space become single spaces before the length is measured.
    QString words = text.transcript->simplified();
    if (words.size() > start) {
        words.truncate(start);
        // A cut never splits a surrogate pair.
        if (words.back().isHighSurrogate())
            words.chop(1);
        words = words.trimmed() + u'\u2026';
    }
    return time + u", "_s + words;
}

} // namespace

// `failed` may be null. It is written only when there is a caption, so without one the caller's
// value stays as it was.
std::optional<HistoryRowLabel> historyTranslationCaption(
    const TranscriptionRecord &record, bool *failed)
{
    const auto metadata = record.processingMetadata();
    const auto label = metadata ? metadata->historyTranslationLabel() : std::nullopt;
    if (!label)
        return std::nullopt;
    const bool translationFailed = metadata->outcome == TextProcessingOutcome::translationFailed;
    if (failed)
        *failed = translationFailed;
    return HistoryRowLabel {
        *label, translationFailed ? u"exclamationmark.triangle"_s : u"character.bubble"_s};
}

HistoryRowContent HistoryRowContent::make(const TranscriptionRecord &record,
    HistoryRowPlayback playback, const HistoryCalendarTexts &texts)
{
    HistoryRowContent content;
    content.time = texts.time(record);
    content.translationCaption = historyTranslationCaption(record, &content.translationFailed);
    content.text = HistoryRecordTextPresentation::of(record);
    content.isRightToLeft = record.isRightToLeft();
    content.sourceApplication = record.sourceApplication;
    // An empty device name counts as none, so no caption with a symbol alone appears.
    if (record.deviceName && !record.deviceName->isEmpty())
        content.deviceName = record.deviceName;
    content.state = stateLabel(record);
    const bool failed = record.cloudHistoryStatus() == CloudHistoryStatus::failed;
    content.captionsWarn = failed;

    // Loading counts as not idle, so a recording on its way is offered Pause, both as the action
    // and in the menu.
    const bool isIdle = playback == HistoryRowPlayback::idle;
    const HistoryRowLabel action = isIdle
        ? HistoryRowLabel {L10n::string(u"history.audio.play"), u"play.fill"_s}
        : HistoryRowLabel {L10n::string(u"history.audio.pause"), u"pause.fill"_s};
    const bool hasRemoteAudio = record.hasRemoteAudio();
    const QString retry = L10n::string(u"history.retry");
    content.playbackAction = isIdle ? HistoryRecordAction::play : HistoryRecordAction::pause;
    if (hasRemoteAudio) {
        // The button says the recording is on its way; pressed, it stops it as Pause would.
        content.playButton = playback == HistoryRowPlayback::loading
            ? HistoryRowLabel {L10n::string(u"history.audio.loading"), action.symbol}
            : action;
        // Retry needs remote audio as well as a failed status, here and in the menu.
        if (failed)
            content.retryButton = retry;
    }

    // Copy is listed even without text, but disabled, so the menu keeps its first item.
    content.menu.append(
        {HistoryRecordAction::copy, L10n::string(u"common.copy"), record.hasText()});
    if (hasRemoteAudio)
        content.menu.append({content.playbackAction, action.title});
    if (hasRemoteAudio && failed)
        content.menu.append({HistoryRecordAction::retry, retry});
    content.menu.append({HistoryRecordAction::remove, L10n::string(u"common.delete")});
    // Must follow the time and text above, which it reads from the content.
    content.identity = recordIdentity(content.time, content.text);
    return content;
}

} // namespace Quillo
