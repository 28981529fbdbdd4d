#include "App/AccountSessionFlow.h"

#include "Audio/Speech/SpeechSessionLeaseManaging.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "History/HistorySessionUpdating.h"
#include "Localization/L10n.h"
#include "Support/Publish.h"
#include "Support/UnlessStopped.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The first letter of "Quillo User", shown while nobody is signed in.
QString placeholderInitials()
{
    return u"Q"_s;
}

} // namespace

AccountSessionFlow::AccountSessionFlow(Services services, Hooks hooks, QObject *parent)
    : QObject(parent)
    , services(std::move(services))
    , hooks(std::move(hooks))
    , m_initials(placeholderInitials())
    , restoreRetry(*this->services.clock, this->services.reachability)
{
    connect(
        &restoreRetry, &SessionRefreshRetry::attemptDue, this, &AccountSessionFlow::retryRestore);
    // The keyring may wait for an unlock prompt: the stored token is read off the main thread,
    // and the account counts as being checked meanwhile.
    m_status = QuilloAccountStatus::restoring;
    reportedVerifying = true;
    launchRead = std::make_shared<SharedCompletion<TokenRead>>();
    completeWhenDone(
        this->services.asyncKeychain->readAuthToken(), launchRead, this->services.asyncKeychain);
    constructionStatus = TaskHandle::start(
        this, [read = launchRead](TaskTarget<AccountSessionFlow> self) -> QCoro::Task<> {
            const auto token = co_await read->wait(self.stopToken());
            if (!self || !token)
                co_return;
            // Optimistic until the restore verifies the session with the backend.
            const bool stored = *token && token->value() && !token->value()->isEmpty();
            publish(*self, self->m_status,
                stored ? QuilloAccountStatus::signedIn : QuilloAccountStatus::signedOut,
                &AccountSessionFlow::statusChanged);
            self->reportVerifying();
        });
}

AccountSessionFlow::~AccountSessionFlow() = default;

void AccountSessionFlow::applySession(const std::optional<QuilloAccountSession> &session,
    QuilloAccountStatus status, bool keepAccountTexts)
{
    changeSession(session, status, keepAccountTexts, {});
}

void AccountSessionFlow::changeSession(const std::optional<QuilloAccountSession> &session,
    QuilloAccountStatus status, bool keepAccountTexts, const ChangeOrigin &origin)
{
    // Set first: the status's observers read it.
    m_changedInBackground = origin.inBackground;
    publish(*this, m_status, status, &AccountSessionFlow::statusChanged);
    if (session) {
        publish(*this, m_name, session->name, &AccountSessionFlow::nameChanged);
        publish(*this, m_email, session->email, &AccountSessionFlow::emailChanged);
        publish(*this, m_initials, session->initials, &AccountSessionFlow::initialsChanged);
    } else if (!keepAccountTexts) {
        publish(*this, m_name, QString(), &AccountSessionFlow::nameChanged);
        publish(*this, m_email, QString(), &AccountSessionFlow::emailChanged);
        publish(*this, m_initials, placeholderInitials(), &AccountSessionFlow::initialsChanged);
    }

    // Kept texts never keep the dependents signed in: they see a session only with signedIn.
    const bool signedIn = session && status == QuilloAccountStatus::signedIn;
    const std::optional<QuilloAccountSession> dependentSession = signedIn ? session : std::nullopt;
    services.historyStore->updateSession(dependentSession);
    services.vocabularyStore->updateSession(dependentSession);
    // The speech keys follow the dictations: the first one of the account hands its token over.
    if (signedIn && origin.renewedToken) {
        // The same account: a dictation waiting for its speech key goes on.
        services.speechLeaseManager->renewAuthToken(*origin.renewedToken, session->token);
        reportVerifying();
        return;
    }
    services.speechLeaseManager->invalidate();
    if (!signedIn)
        Q_EMIT signedOut();
    reportVerifying();
}

bool AccountSessionFlow::isVerifying() const
{
    return m_status == QuilloAccountStatus::restoring
        || (m_status == QuilloAccountStatus::expired && restoreRetry.isActive());
}

void AccountSessionFlow::reportVerifying()
{
    if (isVerifying() == reportedVerifying)
        return;
    reportedVerifying = !reportedVerifying;
    Q_EMIT verifyingChanged();
}

bool AccountSessionFlow::canChange() const
{
    if (isTerminating || hooks.isBusyElsewhere())
        return false;
    return m_status != QuilloAccountStatus::submitting
        && m_status != QuilloAccountStatus::restoring;
}

void AccountSessionFlow::clearPendingAuthentication()
{
    pendingAuthentication.reset();
    publish(
        *this, m_authenticationPending, false, &AccountSessionFlow::authenticationPendingChanged);
    publish(*this, m_authenticationMethod, std::nullopt,
        &AccountSessionFlow::authenticationMethodChanged);
}

void AccountSessionFlow::finishTask(const QUuid &id)
{
    if (task.id() == id)
        task.detach();
}

void AccountSessionFlow::signOut()
{
    if (!canChange())
        return;
    task = {};
    restoreRetry.stop();
    reportVerifying();
    clearPendingAuthentication();

    // Runs as the account task so that a sign-in started meanwhile supersedes it: the keyring
    // still deletes first, since its calls keep their order.
    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [id](TaskTarget<AccountSessionFlow> self) -> QCoro::Task<> {
            const std::optional<KeychainStoreError> failure
                = co_await self->services.asyncKeychain->deleteAuthToken();
            if (!self)
                co_return;
            self->finishTask(id);
            // Still signed in: the token the keyring holds would sign the user back in.
            if (failure) {
                Q_EMIT self->messageReported(localizedDescription(*failure), false);
                co_return;
            }
            self->applySession(std::nullopt, QuilloAccountStatus::signedOut, false);
            Q_EMIT self->messageReported(L10n::string(u"account.message.signed_out"), true);
        },
        id);
}

void AccountSessionFlow::handleUnauthorized()
{
    if (isTerminating)
        return;
    restoreRetry.stop();
    clearPendingAuthentication();
    // Not awaited: a failure changes nothing here, and a later save still comes after it.
    services.asyncKeychain->deleteAuthToken();
    applySession(std::nullopt, QuilloAccountStatus::expired, false);
    Q_EMIT messageReported(L10n::string(u"account.error.unauthorized"), false);
}

void AccountSessionFlow::restore()
{
    // The restore decides the status from the launch's read.
    constructionStatus = {};
    m_verificationFailure.reset();
    restoreRetry.stop();
    clearPendingAuthentication();
    if (!task.id().isNull()) {
        applySession(std::nullopt, QuilloAccountStatus::signedOut, false);
        return;
    }
    refreshStoredToken(StoredTokenRefresh::launch);
}

void AccountSessionFlow::refreshStoredToken(StoredTokenRefresh kind)
{
    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [id, kind](TaskTarget<AccountSessionFlow> self) -> QCoro::Task<> {
            std::optional<TokenRead> read;
            // The launch's restore takes over the read made at construction.
            if (const auto made = kind == StoredTokenRefresh::launch
                    ? std::exchange(self->launchRead, nullptr)
                    : nullptr)
                read = co_await made->wait(self.stopToken());
            else
                read = co_await self->services.asyncKeychain->readAuthToken();
            if (!self || !read)
                co_return;
            // An unreadable item is left alone: a locked keyring is no reason to lose it.
            if (!*read || !read->value() || read->value()->isEmpty()) {
                self->finishTask(id);
                if (kind == StoredTokenRefresh::launch)
                    self->applySession(std::nullopt, QuilloAccountStatus::signedOut, false);
                co_return;
            }
            if (kind == StoredTokenRefresh::launch)
                publish(*self, self->m_status, QuilloAccountStatus::restoring,
                    &AccountSessionFlow::statusChanged);
            co_await refresh(self, *read->value(), kind);
            if (self)
                self->finishTask(id);
        },
        id);
}

QCoro::Task<> AccountSessionFlow::refresh(
    TaskTarget<AccountSessionFlow> self, QString storedToken, StoredTokenRefresh kind)
{
    if (!self)
        co_return;
    // Held here, so the client outlives the call even if the flow goes.
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    auto refreshed = co_await client->refreshSession(storedToken, self.stopToken());
    if (!self)
        co_return;

    std::optional<QuilloAccountError> error;
    if (refreshed) {
        const std::optional<KeychainStoreError> saveFailure
            = co_await self->services.asyncKeychain->saveAuthToken(refreshed.value().token);
        if (!self)
            co_return;
        if (!saveFailure) {
            self->restoreRetry.stop();
            self->m_verificationFailure.reset();
            self->changeSession(refreshed.value(), QuilloAccountStatus::signedIn, false,
                {.inBackground = kind == StoredTokenRefresh::retry, .renewedToken = storedToken});
            co_return;
        }
    } else if (isCancellation(refreshed.error())) {
        co_return;
    } else {
        error = std::get<QuilloAccountError>(refreshed.error());
    }

    self->m_verificationFailure = error;
    if (error == QuilloAccountError::unauthorized || error == QuilloAccountError::forbidden) {
        self->restoreRetry.stop();
        co_await self->services.asyncKeychain->deleteAuthToken();
        if (!self)
            co_return;
        self->applySession(std::nullopt, QuilloAccountStatus::expired, false);
        co_return;
    }
    // A backend out of reach may be back soon: this run tries again too. Decided first, so that
    // the account's observers see the check still going on when it becomes expired.
    if (error == QuilloAccountError::network || error == QuilloAccountError::server)
        self->restoreRetry.attemptFailed();
    else
        self->restoreRetry.stop();
    // The token stays stored and the texts on screen, so the next launch tries again; a retry
    // finds the account expired already.
    if (self->m_status != QuilloAccountStatus::expired)
        self->applySession(std::nullopt, QuilloAccountStatus::expired, true);
    self->reportVerifying();
}

void AccountSessionFlow::retryRestore()
{
    // Another account operation took over, or the flow ends.
    if (isTerminating || !task.id().isNull() || m_status != QuilloAccountStatus::expired)
        return;
    refreshStoredToken(StoredTokenRefresh::retry);
}

void AccountSessionFlow::terminate()
{
    isTerminating = true;
    task = {};
    constructionStatus = {};
    restoreRetry.stop();
    clearPendingAuthentication();
}

} // namespace Quillo
