/*
 * Takes a deletion from the notice through the e-mailed code to the removed account, as a state
 * machine in m_state. requestCode and confirm check the state and hand a coroutine to beginStep,
 * which runs it as `task`; the coroutine reads the stored token, calls the backend and moves the
 * state on. After a wait a step goes on only if isCurrent still accepts its id, so replacing
 * `task` is enough to discard a late reply. A lost session leaves through expireSession, a
 * completed deletion through finishDeletion, and both sign the account out through
 * AccountSessionFlow.
 */
#include "App/AccountDeletionFlow.h"

#include "App/AccountSessionFlow.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "History/HistorySessionUpdating.h"
#include "Localization/L10n.h"
#include "Support/Publish.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <algorithm>
#include <utility>

namespace Quillo {

AccountDeletionFlow::AccountDeletionFlow(
    Services services, AccountSessionFlow &account, Hooks hooks, QObject *parent)
    : QObject(parent), services(std::move(services)), account(account), hooks(std::move(hooks))
{
    // A deletion not yet confirmed belongs to the account it was opened for, and ends with its
    // session however that ends (a 401 answer elsewhere), so the next account finds none open.
    connect(&account, &AccountSessionFlow::statusChanged, this, [this] {
        const QuilloAccountStatus status = this->account.status();
        if (status != QuilloAccountStatus::signedOut && status != QuilloAccountStatus::expired)
            return;
        // The deleting and deleted states are left alone: finishDeletion itself signs the account
        // out, and its result has to stay on screen until acknowledge.
        switch (m_state.kind()) {
        case QuilloAccountDeletionState::Kind::notice:
        case QuilloAccountDeletionState::Kind::requestingCode:
        case QuilloAccountDeletionState::Kind::awaitingCode:
            cancel();
            break;
        default:
            break;
        }
    });
}

AccountDeletionFlow::~AccountDeletionFlow() = default;

// Counting bytes and not characters keeps out digits of other scripts: three two-byte digits also
// make six bytes, but none of those bytes lies between '0' and '9'.
bool AccountDeletionFlow::isWellFormedCode(const QString &code)
{
    const QByteArray bytes = code.toUtf8();
    return bytes.size() == 6 && std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        return byte >= '0' && byte <= '9';
    });
}

bool AccountDeletionFlow::mayStartStep() const
{
    return account.status() == QuilloAccountStatus::signedIn && !account.isRunningOperation();
}

template<typename Step>
void AccountDeletionFlow::beginStep(
    const QuilloAccountDeletionState &state, InputField inputField, Step step)
{
    // The session may have ended since the sheet opened, so the check made in canBegin is repeated
    // for each step.
    if (!mayStartStep()) {
        expireSession();
        return;
    }

    // The same id goes to the step and to its handle; isCurrent and finishTask compare the two.
    const QUuid id = QUuid::createUuid();
    setError(std::nullopt);
    if (inputField == InputField::reset)
        resetInput();
    // Set before the task starts, so that it cannot overwrite a state the step sets itself.
    setState(state);
    task = TaskHandle::start(
        this,
        [id, step = std::move(step)](TaskTarget<AccountDeletionFlow> self) -> QCoro::Task<> {
            co_await step(std::move(self), id);
        },
        id);
}

bool AccountDeletionFlow::canBegin() const
{
    return mayStartStep() && m_state.kind() == QuilloAccountDeletionState::Kind::idle
        && hooks.canChangeSettings();
}

void AccountDeletionFlow::begin()
{
    if (!canBegin())
        return;
    setError(std::nullopt);
    resetInput();
    setState(QuilloAccountDeletionState::notice());
}

void AccountDeletionFlow::requestCode(const QDateTime &now)
{
    // Empty for the first send. For a resend it holds the earlier challenge, which a failed
    // request falls back to.
    std::optional<ActiveAccountDeletionChallenge> previous;
    switch (m_state.kind()) {
    case QuilloAccountDeletionState::Kind::notice:
        break;
    case QuilloAccountDeletionState::Kind::awaitingCode:
        // A resend is allowed from retryAt itself onwards; an earlier one is ignored without an
        // error.
        if (now < m_state.challenge()->retryAt)
            return;
        previous = m_state.challenge();
        break;
    default:
        return;
    }
    beginStep(QuilloAccountDeletionState::requestingCode(previous),
        previous ? InputField::reset : InputField::keep,
        [previous, languageCode = L10n::currentLanguageCode()](TaskTarget<AccountDeletionFlow> self,
            QUuid id) { return runCodeRequest(std::move(self), id, previous, languageCode); });
}

QCoro::Task<> AccountDeletionFlow::runCodeRequest(TaskTarget<AccountDeletionFlow> self, QUuid id,
    std::optional<ActiveAccountDeletionChallenge> previous, QString languageCode)
{
    // When no token comes back, readToken has already dealt with the flow, so there is nothing
    // left to do but return.
    const std::optional<QString> token = co_await readToken(self, id);
    if (!token)
        co_return;
    // Held here, so the client outlives the call even if the flow goes.
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    const auto reply
        = co_await client->requestDeletionChallenge(*token, languageCode, self.stopToken());
    if (!self || !self->isCurrent(id))
        co_return;
    self->finishTask(id);
    if (reply) {
        // The reply gives durations, so they count from its arrival and not from the time of the
        // request. With 600 and 60 seconds and a reply at 12:00:00, the code expires at 12:10:00
        // and a resend opens at 12:01:00.
        const QDateTime now = self->services.clock->now();
        self->setState(QuilloAccountDeletionState::awaitingCode({
            .id = reply.value().id,
            .expiresAt = now.addSecs(reply.value().expiresInSeconds),
            .retryAt = now.addSecs(reply.value().retryAfterSeconds),
        }));
        co_return;
    }
    if (isCancellation(reply.error()))
        co_return;
    const auto error = std::get<QuilloAccountDeletionError>(reply.error());
    if (error == QuilloAccountDeletionError::sessionExpired) {
        self->expireSession();
        co_return;
    }
    // After a failed resend the old challenge is back with its retryAt already passed, so another
    // resend can follow at once.
    self->fail(error,
        previous ? QuilloAccountDeletionState::awaitingCode(*previous)
                 : QuilloAccountDeletionState::notice());
}

void AccountDeletionFlow::confirm(const QString &code, const QDateTime &now)
{
    if (m_state.kind() != QuilloAccountDeletionState::Kind::awaitingCode || !isWellFormedCode(code))
        return;
    const ActiveAccountDeletionChallenge challenge = *m_state.challenge();
    // The counterpart of canSubmitCode, which demands now < expiresAt. The state stays
    // awaitingCode, so a new code can still be requested.
    if (now >= challenge.expiresAt) {
        setError(QuilloAccountDeletionError::invalidVerification);
        resetInput();
        return;
    }
    // The typed code stays in the field, so that it can be sent again after a failure that has
    // nothing to do with the code.
    beginStep(QuilloAccountDeletionState::deleting(challenge), InputField::keep,
        [challenge, code](TaskTarget<AccountDeletionFlow> self, QUuid id) {
            return runDeletion(std::move(self), id, challenge, code);
        });
}

QCoro::Task<> AccountDeletionFlow::runDeletion(TaskTarget<AccountDeletionFlow> self, QUuid id,
    ActiveAccountDeletionChallenge challenge, QString code)
{
    const std::optional<QString> token = co_await readToken(self, id);
    if (!token)
        co_return;
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    const auto reply = co_await client->deleteAccount(*token, challenge.id, code, self.stopToken());
    if (!self || !self->isCurrent(id))
        co_return;
    self->finishTask(id);
    // The task is already detached, so isCurrent no longer holds for this id; finishDeletion
    // therefore tests just whether the flow still exists.
    if (reply) {
        co_await finishDeletion(self, reply.value());
        co_return;
    }
    if (isCancellation(reply.error()))
        co_return;
    const auto error = std::get<QuilloAccountDeletionError>(reply.error());
    if (error == QuilloAccountDeletionError::sessionExpired) {
        self->expireSession();
        co_return;
    }
    self->fail(error, QuilloAccountDeletionState::awaitingCode(challenge));
    // A rejected code is cleared for a new entry; other errors leave it in place.
    if (error == QuilloAccountDeletionError::invalidVerification)
        self->resetInput();
}

// A read that fails keeps the stored token, while a missing or empty one counts as no session and
// is removed. Both end the flow here, so callers just return.
QCoro::Task<std::optional<QString>> AccountDeletionFlow::readToken(
    TaskTarget<AccountDeletionFlow> self, QUuid id)
{
    const auto read = co_await self->services.keychain->readAuthToken();
    if (!self || !self->isCurrent(id))
        co_return std::nullopt;
    if (!read) {
        self->expireSession(StoredToken::keep);
        co_return std::nullopt;
    }
    if (!read.value() || read.value()->isEmpty()) {
        self->expireSession();
        co_return std::nullopt;
    }
    co_return *read.value();
}

QCoro::Task<> AccountDeletionFlow::finishDeletion(
    TaskTarget<AccountDeletionFlow> self, bool requiresAppleAction)
{
    // The state changes before the sign-out below, so observers of the account's status already
    // find the deletion completed.
    self->setState(QuilloAccountDeletionState::deleted(requiresAppleAction));
    // Both stores still hold the deleted account's session here.
    self->services.historyStore->removeAccountUploads();
    self->services.vocabularyStore->removeCachedSnapshot();
    // A failure is ignored: the token names an account that no longer exists. Awaited, so that
    // the account counts as signed out only once its token is gone.
    const std::shared_ptr<AsyncTokenStore> keychain = self->services.keychain;
    co_await keychain->deleteAuthToken();
    if (!self)
        co_return;
    self->account.applySession(std::nullopt, QuilloAccountStatus::signedOut, false);
    Q_EMIT self->messageReported(std::nullopt, false);
}

void AccountDeletionFlow::fail(
    QuilloAccountDeletionError error, const QuilloAccountDeletionState &state)
{
    if (isTerminating)
        return;
    // The error comes first, so that whoever reacts to the state change can already read it.
    setError(error);
    setState(state);
}

void AccountDeletionFlow::expireSession(StoredToken storedToken)
{
    task = {};
    setError(std::nullopt);
    // Idle before applySession reports the expired status, so the handler connected in the
    // constructor finds nothing to cancel.
    setState(QuilloAccountDeletionState::idle());
    account.clearPendingAuthentication();
    if (storedToken == StoredToken::remove)
        // Not awaited: a failure changes nothing here, and a later save still comes after it.
        services.keychain->deleteAuthToken();
    account.applySession(std::nullopt, QuilloAccountStatus::expired, false);
    Q_EMIT messageReported(L10n::string(u"account.deletion.error.session_expired"), false);
}

void AccountDeletionFlow::cancel()
{
    // The request may already have reached the backend, and its outcome has to be shown.
    if (m_state.kind() == QuilloAccountDeletionState::Kind::deleting)
        return;
    // With the task gone its id no longer matches, so a reply that still arrives is dropped by
    // isCurrent.
    task = {};
    setError(std::nullopt);
    resetInput();
    setState(QuilloAccountDeletionState::idle());
}

void AccountDeletionFlow::acknowledge()
{
    if (m_state.kind() != QuilloAccountDeletionState::Kind::deleted)
        return;
    setError(std::nullopt);
    resetInput();
    setState(QuilloAccountDeletionState::idle());
}

void AccountDeletionFlow::terminate()
{
    // Nothing resets this flag, so isCurrent stays false from here on. Unlike cancel, this also
    // ends a flow in the deleting state.
    isTerminating = true;
    task = {};
    setError(std::nullopt);
    setState(QuilloAccountDeletionState::idle());
}

bool AccountDeletionFlow::canSubmitCode(const QString &code, const QDateTime &now) const
{
    return m_state.kind() == QuilloAccountDeletionState::Kind::awaitingCode
        && now < m_state.challenge()->expiresAt && isWellFormedCode(code);
}

int AccountDeletionFlow::resendDelay(const QDateTime &now) const
{
    switch (m_state.kind()) {
    case QuilloAccountDeletionState::Kind::requestingCode:
    case QuilloAccountDeletionState::Kind::awaitingCode:
    case QuilloAccountDeletionState::Kind::deleting:
        break;
    default:
        return 0;
    }
    // A first code request has no challenge yet, and thus no wait to show.
    if (!m_state.challenge())
        return 0;
    const qint64 milliseconds = now.msecsTo(m_state.challenge()->retryAt);
    // Adding 999 before the integer division rounds up: 1 ms gives 1, 1000 ms gives 1 and 1500 ms
    // gives 2, so 0 appears only once requestCode would accept a resend.
    return milliseconds <= 0 ? 0 : static_cast<int>((milliseconds + 999) / 1000);
}

bool AccountDeletionFlow::isCurrent(const QUuid &id) const
{
    return !isTerminating && task.id() == id;
}

void AccountDeletionFlow::finishTask(const QUuid &id)
{
    // A step that was replaced must not detach its successor, hence the comparison.
    if (task.id() == id)
        task.detach();
}

void AccountDeletionFlow::setState(const QuilloAccountDeletionState &state)
{
    publish(*this, m_state, state, &AccountDeletionFlow::stateChanged);
}

void AccountDeletionFlow::setError(const std::optional<QuilloAccountDeletionError> &error)
{
    publish(*this, m_error, error, &AccountDeletionFlow::errorChanged);
}

void AccountDeletionFlow::resetInput()
{
    // A counter and not a flag, so two resets in a row are still two distinct changes.
    ++m_inputResetRevision;
    Q_EMIT inputResetRevisionChanged();
}

} // namespace Quillo
