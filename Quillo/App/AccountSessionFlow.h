#pragma once

#include "App/PendingAccountAuthentication.h"
#include "App/SessionRefreshRetry.h"
#include "Backend/KeychainStoreError.h"
#include "Backend/QuilloAccountError.h"
#include "Backend/QuilloAccountSession.h"
#include "Backend/QuilloAccountStatus.h"
#include "Backend/QuilloAuthenticationMethod.h"
#include "Support/Clock.h"
#include "Support/Result.h"
#include "Support/SharedCompletion.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AsyncTokenStore;
class BrowserAuthenticationPresenting;
class HistorySessionUpdating;
class NetworkReachability;
class QuilloAccountAuthenticating;
class SpeechSessionLeaseManaging;
class VocabularySessionUpdating;

// The signed-in account as the views show it, each value with its own change signal, and the flows
// that change it: the browser sign-in with its callback, the restore at launch, sign-out and the
// local sign-out after the backend refused the token. Every change of the account goes through
// applySession(). The Keychain is reached through a worker thread, made on first use. Main thread
// only.
class AccountSessionFlow final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // The Keychain through its worker thread; shared, so that every Keychain call of the
        // program keeps its order.
        std::shared_ptr<AsyncTokenStore> asyncKeychain;
        std::shared_ptr<QuilloAccountAuthenticating> accountClient;
        std::shared_ptr<BrowserAuthenticationPresenting> browserAuthentication;
        std::shared_ptr<HistorySessionUpdating> historyStore;
        std::shared_ptr<VocabularySessionUpdating> vocabularyStore;
        std::shared_ptr<SpeechSessionLeaseManaging> speechLeaseManager;
        // Whether a restore that could not reach the backend is worth trying again now.
        std::shared_ptr<NetworkReachability> reachability;
        Clock *clock = &SystemClock::shared();
    };

    struct Hooks
    {
        // A dictation, its recording start-up or an account deletion is in flight: the account
        // may not change.
        std::function<bool()> isBusyElsewhere;
    };

    // Reads the stored token off the main thread, the account `restoring` meanwhile; then counts
    // it as signed in when the Keychain holds a non-empty token (a read error counts as no
    // token), unless the launch's restore has begun by then and decides.
    AccountSessionFlow(Services services, Hooks hooks, QObject *parent = nullptr);
    ~AccountSessionFlow() override;

    QuilloAccountStatus status() const { return m_status; }
    const QString &name() const { return m_name; }
    const QString &email() const { return m_email; }
    const QString &initials() const { return m_initials; }
    bool authenticationPending() const { return m_authenticationPending; }
    std::optional<QuilloAuthenticationMethod> authenticationMethod() const
    {
        return m_authenticationMethod;
    }

    // Publishes the account texts and hands the session to the history and vocabulary stores,
    // which receive a session only with `signedIn`; without a session the texts are cleared,
    // unless `keepAccountTexts` leaves them on screen. The speech lease manager forgets what it
    // holds, unless the change renews the token it holds: it gets a token from each account's
    // first dictation, never ahead of it.
    void applySession(const std::optional<QuilloAccountSession> &session,
        QuilloAccountStatus status, bool keepAccountTexts);
    // False while a dictation, a recording start-up, an account deletion or another account
    // operation is in flight, and once termination has begun.
    bool canChange() const;
    // Opens a sign-in transaction on the backend and its website in the browser, then waits for
    // the callback with no task running. Silently refused while busy.
    void signIn(QuilloAuthenticationMethod method);
    // Whether `url` has the callback's form, acted upon or not. Completes the pending sign-in
    // when its state matches; a callback with another state leaves the sign-in pending.
    bool handleAuthenticationCallback(QStringView url);
    // Verifies the stored session with the backend. When the backend cannot be reached, the
    // account is `expired` with its texts kept and the refresh is tried again after a back-off
    // and whenever the network comes back, until it succeeds, the backend refuses the token, or
    // another account operation starts.
    void restore();
    // Deletes the stored token, then signs out. When the keyring refuses, the account stays
    // signed in and the settings message says why; a deletion a quit gives up is done at the next
    // launch, which finds no token. Silently refused while busy.
    void signOut();
    // Signs out locally after the backend refused the account token.
    void handleUnauthorized();
    // Forgets a browser sign-in waiting for its callback.
    void clearPendingAuthentication();
    // A sign-in, restore or sign-out is in flight.
    bool isRunningOperation() const { return !task.id().isNull(); }
    // The account's latest change came from a refresh tried again after the launch's could not
    // reach the backend: nobody asked for it, so nothing comes forward for it.
    bool changedInBackground() const { return m_changedInBackground; }
    // Cancels the running operation; final.
    void terminate();
    // The stored account is being checked: the launch reads or verifies it, or a check that
    // could not reach the backend is due again while the account counts as expired.
    bool isVerifying() const;
    // Why the latest check of the stored account failed; none since one that succeeded.
    std::optional<QuilloAccountError> verificationFailure() const { return m_verificationFailure; }

Q_SIGNALS:
    void statusChanged();
    void nameChanged();
    void emailChanged();
    void initialsChanged();
    void authenticationPendingChanged();
    void authenticationMethodChanged();
    // The dependents lost the session.
    void signedOut();
    // The settings message (none clears it) and whether it reports a success.
    void messageReported(const std::optional<QString> &message, bool isSuccess);
    // isVerifying() changed.
    void verifyingChanged();

private:
    // The browser sign-in's two network steps, each run as `task`.
    static QCoro::Task<> runBrowserSignIn(TaskTarget<AccountSessionFlow> self,
        QuilloAuthenticationProof proof, QString languageCode, QuilloAuthenticationMethod method,
        QUuid id);
    static QCoro::Task<> completeBrowserSignIn(TaskTarget<AccountSessionFlow> self,
        PendingAccountAuthentication pending, QString code, QUuid id);
    void presentAuthorizeURL(
        const QuilloAuthenticationTransaction &transaction, QuilloAuthenticationMethod method);
    // Drops the pending sign-in, signs out and shows `message` as a failure.
    void failSignIn(const QString &message);
    // Reads the stored token and refreshes it, as `task`. A launch restore shows `restoring`
    // meanwhile and signs out when no token is stored; a retry leaves everything as it is then,
    // and its success changes the account in the background.
    enum class StoredTokenRefresh { launch, retry };
    void refreshStoredToken(StoredTokenRefresh kind);
    // The restore's network step, run as `task`.
    static QCoro::Task<> refresh(
        TaskTarget<AccountSessionFlow> self, QString storedToken, StoredTokenRefresh kind);
    // Refreshes the stored token again after a restore that could not reach the backend.
    void retryRestore();
    // How a change came about, beyond its session and status.
    struct ChangeOrigin
    {
        // A retry nobody asked for.
        bool inBackground = false;
        // The stored token the new session renews: the same account.
        std::optional<QString> renewedToken;
    };
    // applySession(), for a change that came about as `origin` says.
    void changeSession(const std::optional<QuilloAccountSession> &session,
        QuilloAccountStatus status, bool keepAccountTexts, const ChangeOrigin &origin);
    // Ends `task` from inside the task `id` without cancelling it; a newer task is left.
    void finishTask(const QUuid &id);
    // Tells verifyingChanged() when isVerifying() differs from what it last told.
    void reportVerifying();

    Services services;
    Hooks hooks;
    QuilloAccountStatus m_status = QuilloAccountStatus::signedOut;
    QString m_name;
    QString m_email;
    QString m_initials;
    bool m_authenticationPending = false;
    bool m_changedInBackground = false;
    std::optional<QuilloAuthenticationMethod> m_authenticationMethod;
    TaskHandle task;
    // The launch's read of the stored token, made at construction; the launch's restore takes
    // it over. And the task that sets the status from it when no restore has begun by then.
    using TokenRead = Result<std::optional<QString>, KeychainStoreError>;
    std::shared_ptr<SharedCompletion<TokenRead>> launchRead;
    TaskHandle constructionStatus;
    std::optional<QuilloAccountError> m_verificationFailure;
    bool reportedVerifying = false;
    std::optional<PendingAccountAuthentication> pendingAuthentication;
    SessionRefreshRetry restoreRetry;
    bool isTerminating = false;
};

} // namespace Quillo
