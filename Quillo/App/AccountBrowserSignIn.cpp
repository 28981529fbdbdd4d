/*
 * Signs a user in through a browser, in two halves joined by a callback URL. signIn creates a
 * proof and asks the backend for a transaction, then presentAuthorizeURL opens the page and leaves
 * no task running. handleAuthenticationCallback later matches the callback's state to the pending
 * proof and exchanges its code for a session, whose token is saved before the account counts as
 * signed in. The halves share pendingAuthentication, which must be set before a callback can be
 * accepted, and the account task, whose id shows whether a step still runs.
 */
#include "App/AccountSessionFlow.h"

#include "Backend/AsyncTokenStore.h"
#include "Backend/AuthenticationCallbackURL.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "Localization/L10n.h"
#include "Support/Publish.h"

#include <utility>

namespace Quillo {

void AccountSessionFlow::signIn(QuilloAuthenticationMethod method)
{
    if (!canChange())
        return;
    // Drops an account task that still runs, such as a sign-out waiting for the keyring, so that
    // its late result cannot overwrite this sign-in.
    task = {};
    restoreRetry.stop();
    Q_EMIT messageReported(std::nullopt, false);
    clearPendingAuthentication();

    // The state and the challenge go out with the transaction request; the verifier is held back
    // until the code is exchanged.
    auto proof = makeAuthenticationProof();
    if (!proof) {
        Q_EMIT messageReported(localizedDescription(QuilloAccountError::invalidResponse), false);
        return;
    }
    // While the status is submitting, canChange refuses a second sign-in or a sign-out.
    publish(*this, m_status, QuilloAccountStatus::submitting, &AccountSessionFlow::statusChanged);
    publish(*this, m_authenticationMethod, std::optional(method),
        &AccountSessionFlow::authenticationMethodChanged);

    const QUuid id = QUuid::createUuid();
    task = TaskHandle::start(
        this,
        [proof = std::move(proof).value(), languageCode = L10n::currentLanguageCode(), method, id](
            TaskTarget<AccountSessionFlow> self) -> QCoro::Task<> {
            co_await runBrowserSignIn(self, proof, languageCode, method, id);
        },
        id);
}

// The parameters are taken by value because a coroutine keeps its own copies across each co_await,
// where a reference could dangle. The flow may be gone after a wait, hence the test of `self`
// before it is used again.
QCoro::Task<> AccountSessionFlow::runBrowserSignIn(TaskTarget<AccountSessionFlow> self,
    QuilloAuthenticationProof proof, QString languageCode, QuilloAuthenticationMethod method,
    QUuid id)
{
    // Held here, so the client outlives the call even if the flow goes.
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    auto transaction = co_await client->createAuthenticationTransaction(
        proof.state, proof.codeChallenge, std::move(languageCode), self.stopToken());
    if (!self)
        co_return;
    if (!transaction) {
        if (isCancellation(transaction.error()))
            co_return;
        self->finishTask(id);
        // std::get throws on any other alternative, so a cancellation has to be sorted out first.
        self->failSignIn(localizedDescription(std::get<QuilloAccountError>(transaction.error())));
        co_return;
    }

    // Detached before the browser opens, since handleAuthenticationCallback ignores a callback
    // while the task has an id.
    self->finishTask(id);
    self->pendingAuthentication = PendingAccountAuthentication {transaction.value(), proof};
    publish(*self, self->m_authenticationPending, true,
        &AccountSessionFlow::authenticationPendingChanged);
    self->presentAuthorizeURL(transaction.value(), method);
}

void AccountSessionFlow::presentAuthorizeURL(
    const QuilloAuthenticationTransaction &transaction, QuilloAuthenticationMethod method)
{
    publish(*this, m_authenticationMethod, std::optional(method),
        &AccountSessionFlow::authenticationMethodChanged);
    const std::optional<QUrl> url = browserURL(transaction, method);
    if (!url) {
        failSignIn(localizedDescription(QuilloAccountError::invalidResponse));
        return;
    }
    if (!services.browserAuthentication->open(*url)) {
        failSignIn(L10n::string(u"account.browser.open_failed"));
        return;
    }
    // Waits for the callback with no task running.
    publish(*this, m_authenticationMethod, std::nullopt,
        &AccountSessionFlow::authenticationMethodChanged);
    publish(
        *this, m_authenticationPending, true, &AccountSessionFlow::authenticationPendingChanged);
    // Back to signedOut while the browser is open, so the status no longer makes canChange refuse:
    // a user who abandoned the page can call signIn again, which replaces the pending attempt.
    publish(*this, m_status, QuilloAccountStatus::signedOut, &AccountSessionFlow::statusChanged);
    Q_EMIT messageReported(std::nullopt, false);
}

// The result says whether the URL was an authentication callback, not whether it led to a sign-in:
// a callback that is dropped or fails still returns true.
bool AccountSessionFlow::handleAuthenticationCallback(QStringView url)
{
    const bool isCallback = isAuthenticationCallbackURL(url);
    if (!isCallback || isTerminating || !task.id().isNull() || !pendingAuthentication)
        return isCallback;

    // A state that is not ours is someone else's link: the sign-in stays open for the real one.
    const std::optional<QString> state = authenticationCallbackState(url);
    if (!state || *state != pendingAuthentication->proof.state)
        return true;

    std::optional<QString> code
        = authenticationCallbackCode(url, pendingAuthentication->proof.state);
    // The state matched, so a callback without a usable code belongs to this attempt and ends it.
    if (!code) {
        failSignIn(localizedDescription(QuilloAccountError::invalidResponse));
        return true;
    }

    publish(*this, m_status, QuilloAccountStatus::submitting, &AccountSessionFlow::statusChanged);
    publish(*this, m_authenticationMethod, std::nullopt,
        &AccountSessionFlow::authenticationMethodChanged);
    // The pending sign-in stays until the exchange ends.
    const QUuid id = QUuid::createUuid();
    // The pending sign-in is captured as a copy, so clearing the member cannot change what the
    // exchange sends.
    task = TaskHandle::start(
        this,
        [pending = *pendingAuthentication, code = std::move(*code), id](
            TaskTarget<AccountSessionFlow> self) -> QCoro::Task<> {
            co_await completeBrowserSignIn(self, pending, code, id);
        },
        id);
    return true;
}

QCoro::Task<> AccountSessionFlow::completeBrowserSignIn(TaskTarget<AccountSessionFlow> self,
    PendingAccountAuthentication pending, QString code, QUuid id)
{
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    auto session = co_await client->exchangeAuthorizationCode(pending.transaction.id,
        std::move(code), pending.proof.state, pending.proof.codeVerifier, self.stopToken());
    if (!self)
        co_return;
    if (!session) {
        if (isCancellation(session.error()))
            co_return;
        self->finishTask(id);
        self->failSignIn(localizedDescription(std::get<QuilloAccountError>(session.error())));
        co_return;
    }

    // No stop test before the save: the code is spent, and the token it bought is kept.
    const std::optional<KeychainStoreError> saveFailure
        = co_await self->services.asyncKeychain->saveAuthToken(session.value().token);
    if (!self)
        co_return;
    self->finishTask(id);
    // Without a stored token the next launch could not restore the session, so a failed save fails
    // the whole sign-in.
    if (saveFailure) {
        self->failSignIn(localizedDescription(*saveFailure));
        co_return;
    }
    self->clearPendingAuthentication();
    self->applySession(session.value(), QuilloAccountStatus::signedIn, false);
    Q_EMIT self->messageReported(L10n::string(u"account.message.signed_in"), true);
}

// The common end of a failed attempt. The message goes out last, once the pending state is cleared
// and the account is signed out.
void AccountSessionFlow::failSignIn(const QString &message)
{
    clearPendingAuthentication();
    applySession(std::nullopt, QuilloAccountStatus::signedOut, false);
    Q_EMIT messageReported(message, false);
}

} // namespace Quillo
