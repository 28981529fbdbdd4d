/*
 * Decides whether an ended dictation becomes a history entry, and gives its recording to that
 * entry or has the file discarded. A delivered text is checked for storage, content and metadata,
 * and then goes to a local history without audio or to cloud records with it. A failed dictation
 * is written only to cloud records. Both paths mark the session id with the history and give up if
 * the mark is refused. The recording may arrive through a callback after the call, so a delivered
 * save can return before its result is known.
 */
#include "Dictation/DictationHistoryRecorder.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A missing recording outranks the given error: without an archive even `speechUnavailable`
// becomes `audioUnavailable`, while a delivered entry with its archive carries no error.
std::optional<HistorySafeError> safeErrorFor(
    const std::optional<RecordingArchiveResult> &archive, std::optional<HistorySafeError> safeError)
{
    return archive ? safeError : std::optional(HistorySafeError::audioUnavailable);
}

} // namespace

DictationHistoryRecorder::DictationHistoryRecorder(std::shared_ptr<DictationHistoryStoring> history)
    : history(std::move(history))
{ }

std::optional<HistorySaveResult> DictationHistoryRecorder::saveDelivered(
    const Session &session, const QString &sourceText, const TextProcessingResult &result)
{
    return saveDelivered(
        session, sourceText, result, [&session](const auto &use) { use(session.archive); }, {});
}

// An empty return means the result is not known yet; `settled`, if given, receives it later.
std::optional<HistorySaveResult> DictationHistoryRecorder::saveDelivered(const Session &session,
    const QString &sourceText, const TextProcessingResult &result,
    const RecordingUse &withRecording, std::function<void(HistorySaveResult)> settled)
{
    const auto discardRecording = [&] {
        // The recording may come after this call has returned, so the inner lambda captures only
        // `this` and no locals.
        withRecording(
            [this](const std::optional<RecordingArchiveResult> &recording) { discard(recording); });
    };
    // Without storage the archive was never enabled: there is no file.
    if (!session.storageEnabled)
        return HistorySaveResult::ignored;
    const QString text = Unicode::trimmed(result.text);
    // Empty text is tested first and so leaves the session id unmarked.
    if (text.isEmpty() || !history->markSessionAttempted(session.id)) {
        discardRecording();
        return HistorySaveResult::ignored;
    }
    if (!result.metadata.isValid()) {
        discardRecording();
        history->showErrorMessage(L10n::string(u"error.history.invalid_metadata"));
        return HistorySaveResult::failed;
    }
    if (!history->isCloudBacked()) {
        // A local history keeps no audio.
        discardRecording();
        return history->saveLocalRecord(text, session.applicationName, session.id, result.metadata);
    }
    if (!history->keepsCloudRecords()) {
        discardRecording();
        return HistorySaveResult::ignored;
    }
    // What became of the entry, and whether this call has returned without it.
    struct Outcome
    {
        std::optional<HistorySaveResult> saved;
        bool told = false;
    };
    auto outcome = std::make_shared<Outcome>();
    withRecording(
        [this, outcome, settled = std::move(settled),
            draft = CloudHistoryRecordDraft {session.id, text, sourceText, session.applicationName,
                result.metadata, session.configuration, false, std::nullopt, std::nullopt}](
            const std::optional<RecordingArchiveResult> &recording) mutable {
            draft.safeError = safeErrorFor(recording, std::nullopt);
            draft.archive = recording;
            // If the history answers within this call, `told` is still false and the result is
            // returned. If it answers later, the call has returned nothing and `settled` gets the
            // result. Shared ownership keeps `Outcome` alive for that late answer.
            history->saveCloudRecord(draft, [outcome, settled](HistorySaveResult saved) {
                outcome->saved = saved;
                if (outcome->told && settled)
                    settled(saved);
            });
        });
    outcome->told = true;
    return outcome->saved;
}

// Expects `session.archive` to be filled in already, since it does not wait for the recording.
void DictationHistoryRecorder::saveFailed(const Session &session, const QString &text,
    const QString &sourceText, HistorySafeError safeError)
{
    if (session.kind != DictationSessionKind::dictation || !session.storageEnabled)
        return;
    // The id stays marked even when the entry is not written below.
    if (!history->markSessionAttempted(session.id) || !history->isCloudBacked()
        || !history->keepsCloudRecords()) {
        discard(session.archive);
        return;
    }
    history->saveCloudRecord({session.id, Unicode::trimmed(text), sourceText,
                                 session.applicationName, failedMetadata(session.configuration),
                                 session.configuration, true,
                                 safeErrorFor(session.archive, safeError), session.archive},
        {});
}

void DictationHistoryRecorder::discard(const std::optional<RecordingArchiveResult> &archive)
{
    if (archive)
        history->discardFile(archive->url);
}

TextProcessingMetadata DictationHistoryRecorder::failedMetadata(
    const TextProcessingConfiguration &configuration)
{
    // Translation is tested before the style, so a failed translation with the `direct` style
    // gives `translationFailed`, not `cleanupFallback`.
    if (configuration.translationEnabled)
        return {TextProcessingOperation::translation, configuration.targetLanguage,
            TextProcessingOutcome::translationFailed};
    switch (configuration.style.kind()) {
    case WritingStyle::Kind::direct:
        return {TextProcessingOperation::original, std::nullopt,
            TextProcessingOutcome::cleanupFallback};
    case WritingStyle::Kind::correction:
        return {TextProcessingOperation::correction, std::nullopt,
            TextProcessingOutcome::cleanupFallback};
    case WritingStyle::Kind::light:
    case WritingStyle::Kind::deep:
    case WritingStyle::Kind::custom:
        break;
    }
    return {TextProcessingOperation::cleanup, std::nullopt, TextProcessingOutcome::cleanupFallback};
}

} // namespace Quillo
