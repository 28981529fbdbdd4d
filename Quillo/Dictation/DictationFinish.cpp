// The finish of a dictation: the recording stopped, the final transcript, its processing and
// delivery, and the one failure handling of all of it.

#include "Dictation/DictationController.h"

#include "Ask/Exchange/AskSession.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Localization/L10n.h"
#include "Support/Log.h"
#include "Support/Unicode.h"

#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

// Shorter recordings are refused by `stopRecordingForFinish` and leave no failed entry in
// `recordSpeechFailure`. Both compare with `<`, so 499 ms is too short and exactly 500 ms counts.
constexpr std::chrono::nanoseconds minimumRecordingDuration = 500ms;
constexpr std::chrono::nanoseconds insertedDisplayDuration = 850ms;

// Where a delivered result went, "inserted" or "copy": the one trace of a hand-off to the copy
// panel outside the panel itself.
void logDelivery(QStringView outcome)
{
    Log::info(LogCategory::performance, LogLine(u"dictation_delivery").field(u"outcome", outcome));
}

} // namespace

// What the finish froze of its session; later steps use these, not the controller's state.
struct DictationController::FinishContext
{
    DictationHistoryRecorder::Session session;
    std::optional<QString> token;
    std::shared_ptr<RealtimeTranscribing> client;
};

QCoro::Task<> DictationController::runFinish(TaskTarget<DictationController> self, QUuid sessionID)
{
    if (self)
        co_await finishRecording(self, sessionID);
    if (self.get())
        self->clearTaskIfCurrent(self->stopTask, sessionID);
}

QCoro::Task<> DictationController::finishRecording(
    TaskTarget<DictationController> self, QUuid sessionID)
{
    if (!self || !self->isCurrent(sessionID))
        co_return;
    auto context = self->stopRecordingForFinish(sessionID);
    if (!context)
        co_return;

    // From here an interrupted dictation can still be saved. The entry holds no words yet, so
    // `saveUnsavedEntry` takes them from the live transcript. Ask sessions get no entry.
    if (context->session.kind == DictationSessionKind::dictation)
        self->unsavedEntry = UnsavedEntry {context->session, {}, {}, {}};
    const auto finished = co_await context->client->finish(self.stopToken());
    if (!self.get())
        co_return;
    if (!finished) {
        const auto &failure = finished.error();
        // A cancellation is passed as no failure at all, which ends the session without a message;
        // a real error carries its text. The `true` marks the speech stage, so the history entry
        // gets `speechUnavailable`.
        self->handleFinishFailure(*context,
            isCancellation(failure) ? std::nullopt
                                    : std::optional(localizedDescription(
                                        std::get<RealtimeTranscriptionError>(failure))),
            self.isCancelled(), true, {});
        co_return;
    }
    co_await processAndDeliver(self, std::move(*context), finished.value());
}

// Freezes the session, then shuts the recording down. An empty return means there is nothing to
// finish: either `fail` has already run, or the session is no longer this one.
std::optional<DictationController::FinishContext> DictationController::stopRecordingForFinish(
    const QUuid &sessionID)
{
    // A missing client wins over a short recording.
    if (!client) {
        recordSpeechFailure(sessionID);
        fail(L10n::string(u"dictation.error.session_unavailable"));
        return std::nullopt;
    }
    const auto startedAt = pipeline.recordingStartedAt();
    // A recording that never started counts as -1 ns, which is below the minimum, so it takes the
    // too-short path.
    const auto elapsed = startedAt ? clock.uptime() - *startedAt : std::chrono::nanoseconds(-1);
    if (elapsed < minimumRecordingDuration) {
        const QString key = u"dictation.error.recording_too_short"_s;
        fail(L10n::string(key), key);
        return std::nullopt;
    }
    const auto &snapshot = services.sessions->snapshot();
    if (!snapshot || snapshot->id != sessionID)
        return std::nullopt;

    const auto &startup = pipeline.startup();
    FinishContext context {{sessionID, snapshot->kind, startup && startup->historyStorageEnabled,
                               insertionApplicationName, snapshot->configuration, std::nullopt},
        snapshot->authToken, client};
    pipeline.forgetRecordingStart();
    finishWhenListening = false;
    // The translation comes with the final transcript, so waiting for the client is the
    // translating step.
    m_state.setProcessingStep(snapshot->configuration.translationEnabled
            ? DictationProcessingStep::translating
            : DictationProcessingStep::finalizing);
    m_state.setPhase(DictationPhase::finishing());
    m_state.setAudioLevel(0);
    // Capture stops before the archive is finished with its length, and the pipeline is released
    // last, after `startup` has been read. From here the recording is reached through
    // `endedRecordings` by session id.
    pipeline.stopCapture();
    if (startup)
        endedRecordings.finish(sessionID, startup->archive, wholeMilliseconds(elapsed));
    pipeline.release();
    return context;
}

QCoro::Task<> DictationController::processAndDeliver(
    TaskTarget<DictationController> self, FinishContext context, RealtimeTranscript transcript)
{
    const QUuid sessionID = context.session.id;
    const TextProcessingConfiguration &configuration = context.session.configuration;
    const auto sessionGone = [&] { return !self || !self->isCurrent(sessionID); };
    const QString spoken = Unicode::trimmed(transcript.transcript);
    // A session that ended during the wait for the transcript shows nothing, but its recording
    // still has to be discarded if the controller exists.
    if (sessionGone()) {
        if (self.get())
            self->handleFinishFailure(context, std::nullopt, true, false, spoken);
        co_return;
    }
    self->client.reset();

    if (spoken.isEmpty()) {
        // Dropped first, or `saveUnsavedEntry` could save the same dictation a second time.
        self->unsavedEntry.reset();
        self->saveFailedEntry(context.session, {}, HistorySafeError::noSpeech);
        self->fail(L10n::string(u"dictation.error.no_speech"));
        co_return;
    }
    // The spoken instruction of an Ask session is the exchange's; only a dictation shows its
    // transcript.
    if (context.session.kind == DictationSessionKind::askAnything) {
        co_await submitAsk(self, std::move(context), spoken);
        co_return;
    }
    DictationState &state = self->m_state;
    state.setTranscript(spoken);

    QString input = spoken;
    if (configuration.translationEnabled) {
        // A missing translation and a blank one are treated alike: with "hola" heard and only
        // spaces as its translation, `input` is empty, the finish fails and the failed entry is
        // given "hola".
        input = Unicode::trimmed(transcript.translation.value_or(QString()));
        if (input.isEmpty()) {
            self->handleFinishFailure(context,
                localizedDescription(SonioxClientError::invalidResponse()), false, false, spoken);
            co_return;
        }
        state.setProcessingStep(DictationProcessingStep::finalizing);
    } else {
        state.setProcessingStep(configuration.style.kind() == WritingStyle::Kind::direct
                ? DictationProcessingStep::finalizing
                : DictationProcessingStep::cleaning);
    }
    // The heard words and the text to process are both known now, so an interruption during
    // processing saves `input` unprocessed, with `spoken` as its source.
    self->unsavedEntry = UnsavedEntry {context.session, spoken, input, {}};

    // Ends the finish when the session went away or a step failed; whether the road goes on.
    const auto goesOn = [&](const auto &outcome) {
        // A vanished session outranks even a successful outcome, so a late result is not carried
        // any further.
        if (sessionGone() || (!outcome && isCancellation(outcome.error()))) {
            if (self.get())
                self->handleFinishFailure(context, std::nullopt, true, false, spoken);
            return false;
        }
        if (!outcome) {
            self->handleFinishFailure(context,
                localizedDescription(std::get<CloudTextProcessingError>(outcome.error())), false,
                false, spoken);
            return false;
        }
        return true;
    };

    const auto processed = co_await self->textPipeline.processTranscript(
        input, configuration, context.token, sessionID, self.stopToken());
    if (!goesOn(processed))
        co_return;
    const TextProcessingResult &result = processed.value();
    // The entry may have been taken or cleared during the wait. If it is still there, an
    // interruption during delivery saves the processed text.
    if (self->unsavedEntry)
        self->unsavedEntry->result = result;
    // The fallback text is still delivered.
    if (result.failure == CloudTextProcessingError::unauthorized)
        Q_EMIT self->unauthorized();
    self->services.sessions->setAuthToken(sessionID, std::nullopt);
    state.setProcessingStep(DictationProcessingStep::delivering);
    state.setTranscript(result.text);

    DictationSessionCoordinator::InsertionStep insert;
    if (self->insertionTarget && self->services.textInsertion) {
        // The step captures the service and the target but not the controller, so it does not
        // depend on it. As a coroutine lambda it reads its captures from the closure, which must
        // stay alive until the task ends.
        insert
            = [service = self->services.textInsertion, target = self->insertionTarget](QString text,
                  std::stop_token token) -> QCoro::Task<std::optional<Failure<QString>>> {
            const auto refused = co_await service->insertText(std::move(text), target, token);
            // A stop request outranks the answer, even when the text went in: the step then
            // reports a cancellation, not a success.
            if (token.stop_requested())
                co_return Failure<QString>(Cancellation {});
            if (refused)
                co_return Failure<QString>(localizedDescription(*refused));
            co_return std::nullopt;
        };
    }
    // The save may be called when the controller is gone, hence a weak pointer and a copied stop
    // token instead of `self`.
    const QPointer<DictationController> controller(self.get());
    const auto stopToken = self.stopToken();
    const DictationSessionCoordinator::HistorySave saveToHistory
        = [controller, stopToken, session = context.session, spoken](const QUuid &,
              const TextProcessingResult &delivered,
              const std::optional<QString> &applicationName) mutable {
              if (!controller)
                  return std::optional(HistorySaveResult::ignored);
              // Cleared before anything is saved, so that the same entry is not saved again as an
              // unsaved one. A stopped finish then discards the recording.
              controller->unsavedEntry.reset();
              if (stopToken.stop_requested()) {
                  controller->discardRecording(session.id);
                  return std::optional(HistorySaveResult::ignored);
              }
              session.applicationName = applicationName;
              return controller->saveDeliveredEntry(session, spoken, delivered);
          };
    // A local share keeps the coordinator alive through the wait even if the controller goes away.
    const std::shared_ptr<DictationSessionCoordinator> sessions = self->services.sessions;
    const auto delivered = co_await sessions->deliver(result, sessionID,
        self->insertionApplicationName, std::move(insert), saveToHistory, self.stopToken());
    if (!goesOn(delivered))
        co_return;

    self->clearSession();
    const DictationDeliveryOutcome &outcome = delivered.value();
    if (outcome.kind() == DictationDeliveryOutcome::Kind::copy) {
        logDelivery(u"copy");
        self->presentForCopy(*outcome.presentation());
        co_return;
    }
    logDelivery(u"inserted");
    state.setPhase(DictationPhase::inserted());
    self->scheduleIdleReset(insertedDisplayDuration);
}

// Submits the instruction with the token frozen at the stop and leaves the ending to
// `concludeAskExchange`. Without a token nothing is submitted and the finish fails at once.
QCoro::Task<> DictationController::submitAsk(
    TaskTarget<DictationController> self, FinishContext context, QString instruction)
{
    const QUuid sessionID = context.session.id;
    if (!context.token) {
        self->handleFinishFailure(
            context, localizedDescription(AskFailure::missingAccount), false, false, instruction);
        co_return;
    }
    const std::shared_ptr<AskSession> ask = self->services.askSession;
    const bool published = co_await ask->submit(
        instruction, *context.token, L10n::currentLanguageCode(), self.stopToken());
    // An exchange published just before a cancellation counts as unpublished, so it is reset
    // instead of shown.
    if (self.get())
        self->concludeAskExchange(sessionID, published && !self.isCancelled());
}

// Runs an exchange again in a fresh session without a recording, which is why the phase starts at
// `finishing`. If no session can begin, the state and the panels are left untouched.
void DictationController::retryAsk(QString sessionToken)
{
    const auto sessionID = services.sessions->begin(
        textProcessingConfiguration(ShortcutAction::askAnything), ShortcutAction::askAnything);
    if (!sessionID)
        return;
    idleReset.cancel();
    m_state.setSessionKind(DictationSessionKind::askAnything);
    m_state.setPhase(DictationPhase::finishing());
    Q_EMIT askResultVisibilityRequested(false);
    Q_EMIT voiceBarVisibilityRequested(true);
    stopTask = TaskHandle::start(
        this,
        [sessionID = *sessionID, sessionToken](TaskTarget<DictationController> self) {
            return runAskRetry(std::move(self), sessionID, sessionToken);
        },
        *sessionID);
    reportActivity();
}

QCoro::Task<> DictationController::runAskRetry(
    TaskTarget<DictationController> self, QUuid sessionID, QString sessionToken)
{
    const std::shared_ptr<AskSession> ask = self->services.askSession;
    const bool published = co_await ask->retry(sessionToken, self.stopToken());
    if (!self.get())
        co_return;
    self->concludeAskExchange(sessionID, published && !self.isCancelled());
    self->clearTaskIfCurrent(self->stopTask, sessionID);
}

// `published` does not mean success: an unauthorized exchange emits its signal and still goes to
// the panel. A session that is no longer current is left alone.
void DictationController::concludeAskExchange(const QUuid &sessionID, bool published)
{
    if (!isCurrent(sessionID))
        return;
    // The exchange is forgotten too: a retry's voice session is not the one that began it.
    if (!published) {
        services.askSession->reset();
        endSession();
        return;
    }
    if (services.askSession->failure() == AskFailure::unauthorized)
        Q_EMIT unauthorized();
    handOffToAskPanel(sessionID);
}

// An empty `failure` means cancelled or gone: the recording is discarded, and the session ended if
// it is still current. A failure that comes with a cancellation, or for a session no longer
// current, only discards the recording. Otherwise a failed entry is saved and a message shown.
void DictationController::handleFinishFailure(const FinishContext &context,
    std::optional<QString> failure, bool cancelled, bool speechStage, const QString &entryText)
{
    const QUuid &sessionID = context.session.id;
    unsavedEntry.reset();
    if (!failure) {
        discardRecording(sessionID);
        if (!isCurrent(sessionID))
            return;
        client.reset();
        context.client->close();
        endSession();
        return;
    }
    if (cancelled || !isCurrent(sessionID)) {
        discardRecording(sessionID);
        return;
    }
    client.reset();
    saveFailedEntry(context.session, entryText,
        speechStage ? HistorySafeError::speechUnavailable : HistorySafeError::processingFailed);
    fail(m_state.sessionKind() == DictationSessionKind::askAnything
            ? L10n::string(u"ask.error.speech")
            : *failure);
}

// Records a dictation whose client is missing as a failed entry without text. Ask sessions,
// recordings that never started and those under the minimum leave none; the caller shows its error
// either way.
void DictationController::recordSpeechFailure(const QUuid &sessionID)
{
    const auto &snapshot = services.sessions->snapshot();
    const auto startedAt = pipeline.recordingStartedAt();
    if (!snapshot || snapshot->id != sessionID || snapshot->kind != DictationSessionKind::dictation
        || !startedAt)
        return;
    const auto elapsed = clock.uptime() - *startedAt;
    if (elapsed < minimumRecordingDuration)
        return;

    const auto &startup = pipeline.startup();
    DictationHistoryRecorder::Session session {sessionID, DictationSessionKind::dictation,
        startup && startup->historyStorageEnabled, insertionApplicationName,
        snapshot->configuration, std::nullopt};
    pipeline.stopCapture();
    if (startup)
        endedRecordings.finish(sessionID, startup->archive, wholeMilliseconds(elapsed));
    pipeline.release();
    pipeline.forgetRecordingStart();
    saveFailedEntry(session, {}, HistorySafeError::speechUnavailable);
}

// The session may be captured by reference because `saveDelivered` uses the recording callback
// before it returns. The callback for the settled result can run later, so it copies the id.
std::optional<HistorySaveResult> DictationController::saveDeliveredEntry(
    const DictationHistoryRecorder::Session &session, const QString &sourceText,
    const TextProcessingResult &result)
{
    // The result is not held back for the recording: an entry that takes it is saved as soon as
    // the file is complete, and what became of it is told then.
    return historyRecorder.saveDelivered(
        session, sourceText, result,
        [this, &session](auto use) { endedRecordings.whenComplete(session.id, std::move(use)); },
        [this, sessionID = session.id](
            HistorySaveResult saved) { Q_EMIT historySaveSettled(sessionID, saved); });
}

void DictationController::saveFailedEntry(
    DictationHistoryRecorder::Session session, const QString &text, HistorySafeError safeError)
{
    // The save waits for the completed file, so the lambda owns a copy of the session and is
    // mutable to put the archive into it. The text serves as both the entry's text and its source.
    endedRecordings.whenComplete(session.id,
        [this, session, text, safeError](std::optional<RecordingArchiveResult> recording) mutable {
            session.archive = std::move(recording);
            historyRecorder.saveFailed(session, text, text, safeError);
        });
}

// Saves an interrupted dictation with the furthest text it reached: the processed result, else the
// input, else the spoken words. With "hola" heard and "hello" as its translation, a stop before
// processing saves text made from "hello", with "hola" as the source.
void DictationController::saveUnsavedEntry()
{
    const auto entry = std::exchange(unsavedEntry, std::nullopt);
    if (!entry)
        return;
    const TextProcessingConfiguration &configuration = entry->session.configuration;
    // `spoken` is missing until the final transcript arrives, so the live one stands in for it; if
    // that is blank, nothing is saved.
    const QString spoken = entry->spoken.value_or(Unicode::trimmed(m_state.transcript()));
    if (spoken.isEmpty())
        return;
    TextProcessingResult result;
    if (entry->result) {
        result = *entry->result;
    } else if (entry->input) {
        result = TextProcessingPipeline::unprocessed(*entry->input, configuration, std::nullopt);
    } else if (configuration.translationEnabled) {
        // Only the words as heard are known: a translation that never came.
        result = {TextProcessingPipeline::finalizeText(spoken, configuration.removeTrailingPeriod),
            DictationHistoryRecorder::failedMetadata(configuration), std::nullopt};
    } else {
        result = TextProcessingPipeline::unprocessed(spoken, configuration, std::nullopt);
    }
    saveDeliveredEntry(entry->session, spoken, result);
}

void DictationController::discardRecording(const QUuid &sessionID)
{
    // The archive to discard is known only once the recording is complete, so the removal waits
    // for it.
    endedRecordings.whenComplete(
        sessionID, [this](std::optional<RecordingArchiveResult> recording) {
            historyRecorder.discard(recording);
        });
}

void DictationController::presentForCopy(const TranscriptResultPresentation &presentation)
{
    forgetHeldPress();
    pipeline.forgetRecordingStart();
    showIdle();
    Q_EMIT transcriptRequiresCopy(presentation);
}

} // namespace Quillo
