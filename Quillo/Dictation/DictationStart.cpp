// The staged start of a dictation: requirements, the session made visible, then the timed
// connection stages up to listening.

#include "Dictation/DictationController.h"

#include "Ask/Exchange/AskSession.h"
#include "Audio/AudioInputDeviceManaging.h"
#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Audio/Speech/SpeechSessionLeaseManaging.h"
#include "Backend/AsyncTokenStore.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Localization/L10n.h"
#include "Platform/SecretStoring.h"
#include "Support/Log.h"
#include "Support/Sleep.h"
#include "Support/Unicode.h"
#include "Support/UnlessStopped.h"
#include "Vocabulary/DictationVocabulary.h"

#include <algorithm>
#include <utility>
#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

namespace {

constexpr std::chrono::nanoseconds statusMenuStartDelay = 160ms;
// How long the keyring may take before the voice bar shows that the start waits for it.
constexpr std::chrono::nanoseconds keyringAnswerUnseen = 250ms;
// How long a start waits for the check of the stored account: as long as its connection to the
// speech service may take to open, and no longer than its client can hold the audio recorded
// meanwhile.
constexpr std::chrono::nanoseconds accountVerdictLimit = SonioxRealtimeClient::connectTimeout;

using KeyringRead = Result<std::optional<QString>, KeychainStoreError>;

// The value of `completion`, or none when `token` or `also` stops the wait or `limit` passes
// first.
template<typename T>
QCoro::Task<std::optional<T>> waitAtMost(std::shared_ptr<SharedCompletion<T>> completion,
    Clock &clock, std::chrono::nanoseconds limit, std::stop_token token, std::stop_token also = {})
{
    std::stop_source ended;
    const std::stop_callback stopped(token, [&ended] { ended.request_stop(); });
    const std::stop_callback stoppedToo(also, [&ended] { ended.request_stop(); });
    const auto alarm = clock.wakeAfter(limit, [&ended] { ended.request_stop(); });
    co_return co_await completion->wait(ended.get_token());
}

// The answer of a keyring read made at `madeAt`, or the keyring's "no answer" once its answer
// limit has passed since then: the keyring's calls run one at a time, and a read queued behind
// one that hangs waits no longer than its own limit. None when `token` stops the wait first.
QCoro::Task<std::optional<KeyringRead>> keyringAnswer(
    std::shared_ptr<SharedCompletion<KeyringRead>> completion, Clock &clock,
    std::chrono::nanoseconds madeAt, std::stop_token token)
{
    const std::chrono::nanoseconds left = std::max(
        madeAt + SecretStoring::answerLimit - clock.uptime(), std::chrono::nanoseconds::zero());
    if (auto read = co_await waitAtMost(completion, clock, left, token))
        co_return read;
    if (token.stop_requested())
        co_return std::nullopt;
    co_return KeyringRead(
        KeychainStoreError::unexpectedStatus(statusCode(SecretStoreStatus::notResponding)));
}

// The microphone request, holding the request that made it until the user has answered.
QCoro::Task<bool> askForMicrophone(std::function<QCoro::Task<bool>()> request)
{
    co_return co_await request();
}

// A number for the failed start's log line; nothing reads it but people.
qint64 errorCode(const QuilloCloudError &error)
{
    return qint64(error);
}

qint64 errorCode(const RealtimeTranscriptionError &error)
{
    if (const auto *connection = std::get_if<RealtimeConnectionError>(&error))
        return connection->code;
    return qint64(std::get<SonioxClientError>(error).kind);
}

qint64 errorCode(const AudioCaptureFailure &failure)
{
    if (const auto *engine = std::get_if<AudioEngineError>(&failure))
        return engine->code;
    return qint64(std::get<AudioCaptureError>(failure).kind);
}

} // namespace

struct DictationController::StageFailure
{
    // The check of the stored account ended without a signed-in account, or did not end in
    // time; `message` says why.
    struct AccountNotSignedIn
    {
        QString message;
    };

    QString stage;
    std::variant<Cancellation, AccountNotSignedIn, QuilloCloudError, RealtimeTranscriptionError,
        AudioCaptureFailure>
        error;
};

struct DictationController::ConnectionMarks
{
    std::chrono::nanoseconds websocketStart {};
    std::chrono::nanoseconds audioWaitStart {};
    std::chrono::nanoseconds audioWaitEnd {};
    std::chrono::nanoseconds ready {};
};

void DictationController::clearTaskIfCurrent(TaskHandle &task, const QUuid &sessionID)
{
    if (task.id() != sessionID)
        return;
    task.detach();
    reportActivity();
}

QCoro::Task<> DictationController::runStart(
    TaskTarget<DictationController> self, QUuid sessionID, bool delayed)
{
    // Gives the program's own windows time to go, so that the focus is back where the text goes.
    if (delayed)
        co_await sleep(self->clock, statusMenuStartDelay, self.stopToken());
    if (self)
        co_await performStart(self, sessionID);
    if (self.get())
        self->clearTaskIfCurrent(self->startTask, sessionID);
}

QCoro::Task<> DictationController::performStart(
    TaskTarget<DictationController> self, QUuid sessionID)
{
    if (!self || !self->isCurrent(sessionID))
        co_return;
    const auto startMark = self->clock.uptime();

    // A start asked for before the desktop's first accessibility answer waits for that answer
    // (at once after it), so that "not answered yet" does not refuse it.
    if (const auto &answered = self->services.permissionAccess.accessibilityAnswered) {
        co_await unlessStopped(answered(), self.stopToken());
        if (!self || !self->isCurrent(sessionID))
            co_return;
    }
    Q_EMIT self->permissionsRefreshRequested();
    if (!self->conditions.accessibilityGranted) {
        self->fail(L10n::string(u"dictation.requirement.accessibility"));
        Q_EMIT self->settingsRequested(SettingsDestination::accessibility);
        co_return;
    }
    if (self->conditions.microphonePermission == MicrophonePermission::unknown) {
        // A cancel ends the wait; the request goes on until the user has answered it.
        auto request = askForMicrophone(self->services.permissionAccess.requestMicrophone);
        co_await unlessStopped(std::move(request), self.stopToken());
        if (!self)
            co_return;
        Q_EMIT self->permissionsRefreshRequested();
    }
    if (!self || !self->isCurrent(sessionID))
        co_return;
    if (self->conditions.microphonePermission != MicrophonePermission::granted) {
        self->fail(L10n::string(u"dictation.requirement.microphone"));
        Q_EMIT self->settingsRequested(SettingsDestination::microphone);
        co_return;
    }

    const auto permissionsMark = self->clock.uptime();
    const auto snapshot = self->services.sessions->snapshot();
    if (!snapshot || snapshot->id != sessionID)
        co_return;
    const TextProcessingConfiguration configuration = snapshot->configuration;
    const DictationSessionKind kind = snapshot->kind;

    const auto tokenRead = co_await readAccountToken(self, sessionID, kind, configuration);
    if (!tokenRead || !self || !self->isCurrent(sessionID))
        co_return;
    const TokenRead &read = *tokenRead;
    std::optional<QString> failure;
    if (!read)
        failure = localizedDescription(read.error());
    else if (!read.value() || Unicode::trimmed(*read.value()).isEmpty())
        failure = localizedDescription(QuilloCloudCredentialError::missingAccount);
    if (failure) {
        self->fail(*failure);
        Q_EMIT self->settingsRequested(SettingsDestination::account);
        co_return;
    }
    const QString accountToken = *read.value();
    const auto keychainMark = self->clock.uptime();

    const std::shared_ptr<AudioInputDeviceManaging> devices = self->services.inputDevices;
    auto refresh = devices->requestRefresh();
    co_await unlessStopped(std::move(refresh), self.stopToken(), devices);
    if (!self || !self->isCurrent(sessionID))
        co_return;
    if (!devices->hasUsableInput()) {
        self->fail(L10n::string(u"menu.microphone.no_devices"));
        Q_EMIT self->settingsRequested(SettingsDestination::audio);
        co_return;
    }

    const auto targetStartMark = self->clock.uptime();
    if (kind == DictationSessionKind::askAnything) {
        if (!co_await beginAskExchange(self, sessionID))
            co_return;
    } else {
        if (const auto &insertion = self->services.textInsertion) {
            const auto captured = insertion->captureTarget();
            if (!captured) {
                self->fail(localizedDescription(captured.error()));
                co_return;
            }
            self->insertionTarget = captured.value().target;
            self->insertionApplicationName = captured.value().applicationName;
            if (captured.value().refusedAsSecure)
                self->keepOutOfHistory(sessionID);
        }
        // A dictation ends whatever Ask exchange was shown.
        if (self->services.askSession)
            self->services.askSession->reset();
    }
    Q_EMIT self->askResultVisibilityRequested(false);
    Q_EMIT self->sessionStarted();
    const auto targetEndMark = self->clock.uptime();

    DictationState &state = self->m_state;
    state.setTranscript({});
    state.setAudioLevel(0);
    self->services.sessions->setAuthToken(sessionID, accountToken);
    const bool translating
        = kind == DictationSessionKind::dictation && configuration.translationEnabled;
    self->showConnecting(kind, configuration);

    const auto startup = self->bindRecordingStartup(sessionID, kind);
    const auto runClient = startup->realtimeClient;
    self->client = runClient;
    const QStringList contextTerms = self->services.vocabulary->contextTerms();
    // The client may report from inside one of its calls: the reports are handled on a later turn.
    DictationController *controller = self.get();
    const auto showTranscript = [controller, sessionID](const QString &text) {
        controller->handleLiveTranscript(sessionID, text);
    };
    const auto reportFailure = [controller, sessionID](const QString &message) {
        controller->handleRealtimeError(sessionID, message);
    };
    QObject::connect(runClient.get(), &RealtimeTranscribing::transcriptChanged, controller,
        showTranscript, Qt::QueuedConnection);
    QObject::connect(runClient.get(), &RealtimeTranscribing::failed, controller, reportFailure,
        Qt::QueuedConnection);

    // Named, not a temporary of the call: the compiler mishandles temporaries in awaited calls.
    std::optional<QString> translationTarget;
    if (translating)
        translationTarget = rawValue(configuration.targetLanguage);
    const auto stages = co_await runConnectionStages(
        self, sessionID, accountToken, startup, contextTerms, translationTarget);
    if (!self.get()) {
        runClient->close();
        co_return;
    }
    if (!stages) {
        self->handleStageFailure(
            stages.error(), sessionID, runClient, startMark, self.isCancelled());
        co_return;
    }

    state.setPhase(DictationPhase::listening());
    Q_EMIT self->microphoneSourceNoticeRequested();
    const auto listeningMark = self->clock.uptime();
    if (self->finishWhenListening)
        self->finish();
    const ConnectionMarks &marks = stages.value();
    Log::info(LogCategory::performance,
        LogLine(u"dictation_initialization")
            .field(u"mode", u"provisional")
            .field(u"total_ms", wholeMilliseconds(listeningMark - startMark))
            .field(u"permissions_ms", wholeMilliseconds(permissionsMark - startMark))
            .field(u"keychain_ms", wholeMilliseconds(keychainMark - permissionsMark))
            .field(u"target_ms", wholeMilliseconds(targetEndMark - targetStartMark))
            .field(u"websocket_ms", wholeMilliseconds(marks.ready - marks.websocketStart))
            .field(u"audio_wait_ms", wholeMilliseconds(marks.audioWaitEnd - marks.audioWaitStart)));
}

void DictationController::showConnecting(
    DictationSessionKind kind, const TextProcessingConfiguration &configuration)
{
    const bool translating
        = kind == DictationSessionKind::dictation && configuration.translationEnabled;
    m_state.setSessionKind(kind);
    m_state.setActiveTranslationTarget(
        translating ? std::optional(configuration.targetLanguage) : std::nullopt);
    m_state.setProcessingStep(std::nullopt);
    if (m_state.phase().kind() == DictationPhase::Kind::connecting)
        return;
    m_state.setPhase(DictationPhase::connecting());
    Q_EMIT voiceBarVisibilityRequested(true);
}

QCoro::Task<std::optional<DictationController::TokenRead>> DictationController::readAccountToken(
    TaskTarget<DictationController> self, QUuid sessionID, DictationSessionKind kind,
    TextProcessingConfiguration configuration)
{
    // Read off the main thread: the keyring may wait for an unlock prompt, until the store's
    // limit.
    const std::shared_ptr<AsyncTokenStore> keychain = self->services.keychain;
    const auto completion = std::make_shared<SharedCompletion<TokenRead>>();
    const auto madeAt = self->clock.uptime();
    completeWhenDone(keychain->readAuthToken(), completion, keychain);
    // A quick answer keeps the start out of sight until its target is captured.
    auto quickRead = waitAtMost(completion, self->clock, keyringAnswerUnseen, self.stopToken());
    if (auto read = co_await std::move(quickRead))
        co_return read;
    if (!self || !self->isCurrent(sessionID))
        co_return std::nullopt;
    // A slow keyring shows the voice bar, whose cancel and stop end the wait as at any stage.
    self->showConnecting(kind, configuration);
    co_return co_await keyringAnswer(completion, self->clock, madeAt, self.stopToken());
}

QCoro::Task<bool> DictationController::beginAskExchange(
    TaskTarget<DictationController> self, QUuid sessionID)
{
    if (!self->conditions.askConsentAccepted) {
        // Back to idle when a slow keyring showed the voice bar.
        if (self->m_state.phase().isBusy()) {
            self->endSession();
        } else {
            self->stopSessionRecording();
            self->clearSession();
        }
        self->m_state.setAskConsentPresented(true);
        Q_EMIT self->askConsentRequested();
        co_return false;
    }
    const std::shared_ptr<AskSelectionCapturing> selection = self->services.askSelection;
    if (!selection) {
        self->services.askSession->begin(sessionID, {});
        co_return true;
    }
    // A cancel ends the wait at once; the capture ends at its next read.
    auto capture = selection->capture(self.stopToken());
    const auto finished = co_await unlessStopped(std::move(capture), self.stopToken(), selection);
    if (!finished || !self || !self->isCurrent(sessionID))
        co_return false;
    const auto &captured = *finished;
    if (!captured) {
        if (const auto *failure = std::get_if<AskFailure>(&captured.error()))
            self->fail(localizedDescription(*failure));
        co_return false;
    }
    self->services.askSession->begin(sessionID, captured.value());
    co_return true;
}

QCoro::Task<Result<DictationController::ConnectionMarks, DictationController::StageFailure>>
DictationController::runConnectionStages(TaskTarget<DictationController> self, QUuid sessionID,
    QString accountToken, std::shared_ptr<RecordingStartupContext> startup,
    QStringList contextTerms, std::optional<QString> translationTarget)
{
    QString stage = u"target"_s;
    const auto cancelled = [&stage] { return StageFailure {stage, Cancellation {}}; };
    const auto isCurrentRun = [&] { return self && self->isCurrent(sessionID); };
    if (!isCurrentRun())
        co_return cancelled();

    stage = u"audio_prepare"_s;
    if (!co_await startup->prepareCompletion->wait(self.stopToken()) || !isCurrentRun())
        co_return cancelled();

    stage = u"speech_authorization"_s;
    // A start during the check of the stored account connects meanwhile, and asks for its key
    // with the token the verdict leaves. A check that could not reach the backend is waited for
    // while it is tried again, as long as a connection may take to open.
    // The client queues the audio meanwhile: once its queue is full, the wait ends.
    if (self->conditions.accountVerifying) {
        if (!self->accountVerdict)
            self->accountVerdict = std::make_shared<SharedCompletion<bool>>();
        self->verdictWait = VerdictWait {sessionID, {}};
        auto verdict = waitAtMost(self->accountVerdict, self->clock, accountVerdictLimit,
            self.stopToken(), self->verdictWait->clientFailed.get_token());
        const bool given = (co_await std::move(verdict)).has_value();
        if (self && self->verdictWait && self->verdictWait->sessionID == sessionID)
            self->verdictWait.reset();
        if (!isCurrentRun())
            co_return cancelled();
        if (!given) {
            // Still without an answer: the backend did not answer in time.
            co_return StageFailure {stage,
                StageFailure::AccountNotSignedIn {self->conditions.accountCheckFailure.value_or(
                    L10n::string(u"account.error.network"))}};
        }
        if (!self->conditions.signedIn) {
            co_return StageFailure {stage,
                StageFailure::AccountNotSignedIn {self->conditions.accountCheckFailure.value_or(
                    L10n::string(u"account.error.required"))}};
        }
        const std::shared_ptr<AsyncTokenStore> keychain = self->services.keychain;
        const auto renewed = std::make_shared<SharedCompletion<TokenRead>>();
        const auto madeAt = self->clock.uptime();
        completeWhenDone(keychain->readAuthToken(), renewed, keychain);
        auto reading = keyringAnswer(renewed, self->clock, madeAt, self.stopToken());
        const auto read = co_await std::move(reading);
        if (!read || !isCurrentRun())
            co_return cancelled();
        // An unreadable renewed token, or none in time, leaves the one the session started with.
        if (*read && read->value() && !Unicode::trimmed(*read->value()).isEmpty()) {
            accountToken = *read->value();
            self->services.sessions->setAuthToken(sessionID, accountToken);
        }
    }
    const std::shared_ptr<SpeechSessionLeaseManaging> leases = self->services.speechLeaseManager;
    leases->updateAuthToken(accountToken);
    const auto lease = co_await leases->consumeLease(self.stopToken());
    if (!lease) {
        if (isCancellation(lease.error()))
            co_return cancelled();
        co_return StageFailure {stage, std::get<QuilloCloudError>(lease.error())};
    }
    if (!isCurrentRun())
        co_return cancelled();

    ConnectionMarks marks;
    marks.websocketStart = self->clock.uptime();
    stage = u"websocket"_s;
    const std::shared_ptr<RealtimeTranscribing> client = startup->realtimeClient;
    client->setContextTerms(contextTerms);
    client->setTranslationTargetLanguage(translationTarget);
    if (const auto refused = client->connect(lease.value().apiKey))
        co_return StageFailure {stage, *refused};
    if (!isCurrentRun())
        co_return cancelled();

    marks.audioWaitStart = self->clock.uptime();
    stage = u"audio"_s;
    const auto audio = co_await startup->audioStartCompletion->wait(self.stopToken());
    if (!audio)
        co_return cancelled();
    if (const AudioStartResult &ended = *audio) {
        if (isCancellation(*ended))
            co_return cancelled();
        co_return StageFailure {stage, std::get<AudioCaptureFailure>(*ended)};
    }
    marks.audioWaitEnd = self ? self->clock.uptime() : marks.audioWaitStart;

    stage = u"websocket"_s;
    const auto ready = co_await client->waitUntilReady(self.stopToken());
    if (ready) {
        if (isCancellation(*ready))
            co_return cancelled();
        co_return StageFailure {stage, std::get<RealtimeTranscriptionError>(*ready)};
    }
    if (!isCurrentRun())
        co_return cancelled();
    marks.ready = self->clock.uptime();
    co_return marks;
}

void DictationController::handleStageFailure(const StageFailure &failure, const QUuid &sessionID,
    const std::shared_ptr<RealtimeTranscribing> &runClient, std::chrono::nanoseconds startMark,
    bool cancelled)
{
    const qint64 elapsed = wholeMilliseconds(clock.uptime() - startMark);
    const bool current = !cancelled && isCurrent(sessionID);

    if (std::holds_alternative<Cancellation>(failure.error)) {
        Log::info(LogCategory::performance,
            LogLine(u"dictation_initialization_cancelled")
                .field(u"stage", failure.stage)
                .field(u"elapsed_ms", elapsed));
        runClient->close();
        // Only this run's client is forgotten: a later recording's client stays with its owner.
        if (isCurrent(sessionID) && client == runClient)
            client.reset();
        if (isCurrent(sessionID) && m_state.phase().kind() == DictationPhase::Kind::connecting)
            endSession();
        return;
    }

    // The account's check failed: shown in the voice bar, the user's application left in front.
    if (const auto *account = std::get_if<StageFailure::AccountNotSignedIn>(&failure.error)) {
        runClient->close();
        if (!current)
            return;
        Log::error(LogCategory::performance,
            LogLine(u"dictation_initialization_failed")
                .field(u"stage", failure.stage)
                .field(u"elapsed_ms", elapsed)
                .field(u"error_code", qint64(0)));
        fail(account->message);
        return;
    }

    if (const auto *cloud = std::get_if<QuilloCloudError>(&failure.error);
        cloud && *cloud == QuilloCloudError::unauthorized) {
        if (!current)
            return;
        recordSpeechFailure(sessionID);
        Q_EMIT unauthorized();
        Q_EMIT settingsRequested(SettingsDestination::account);
        fail(L10n::string(u"account.error.unauthorized"));
        return;
    }

    if (!current)
        return;
    const auto [message, code] = std::visit(
        [](const auto &error) -> std::pair<QString, qint64> {
            using Error = std::decay_t<decltype(error)>;
            constexpr bool handledAbove
                = std::is_same_v<Error,
                      Cancellation> || std::is_same_v<Error, StageFailure::AccountNotSignedIn>;
            if constexpr (handledAbove)
                return {};
            else
                return {localizedDescription(error), errorCode(error)};
        },
        failure.error);
    Log::error(LogCategory::performance,
        LogLine(u"dictation_initialization_failed")
            .field(u"stage", failure.stage)
            .field(u"elapsed_ms", elapsed)
            .field(u"error_code", code));
    recordSpeechFailure(sessionID);
    runClient->close();
    fail(m_state.sessionKind() == DictationSessionKind::askAnything
            ? L10n::string(u"ask.error.speech")
            : message);
}

std::shared_ptr<RecordingStartupContext> DictationController::bindRecordingStartup(
    const QUuid &sessionID, DictationSessionKind kind)
{
    if (const auto &held = pipeline.startup(); held && held->sessionID == sessionID)
        return held;
    const auto startup = pipeline.prepare(sessionID, conditions.recordingOptions);
    startup->historyStorageEnabled = kind == DictationSessionKind::dictation && !secureTargetRefused
        && historyRecorder.isStorageEnabled();
    startup->archive->setEnabled(startup->historyStorageEnabled);
    return startup;
}

void DictationController::keepOutOfHistory(const QUuid &sessionID)
{
    secureTargetRefused = true;
    // A claimed provisional recording may already be writing its file.
    if (const auto &startup = pipeline.startup(); startup && startup->sessionID == sessionID) {
        startup->historyStorageEnabled = false;
        startup->archive->disable();
    }
}

void DictationController::handleLiveTranscript(const QUuid &sessionID, const QString &text)
{
    if (isCurrent(sessionID) && !services.sessions->hasCommitted())
        m_state.setTranscript(text);
}

void DictationController::handleRealtimeError(const QUuid &sessionID, const QString &text)
{
    const auto phase = m_state.phase().kind();
    if (!isCurrent(sessionID)
        || (phase != DictationPhase::Kind::connecting && phase != DictationPhase::Kind::listening))
        return;
    // The start still waits for the account's verdict: it ends with the check's error.
    if (verdictWait && verdictWait->sessionID == sessionID) {
        verdictWait->clientFailed.request_stop();
        return;
    }
    if (m_state.sessionKind() == DictationSessionKind::askAnything) {
        fail(L10n::string(u"ask.error.speech"));
        return;
    }
    recordSpeechFailure(sessionID);
    fail(text);
}

} // namespace Quillo
