#pragma once

#include "App/QuilloAccountDeletionState.h"
#include "Backend/QuilloAccountError.h"
#include "Support/Clock.h"
#include "Support/TaskHandle.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quillo {

class AccountSessionFlow;
class AsyncTokenStore;
class HistorySessionUpdating;
class QuilloAccountAuthenticating;
class VocabularySessionUpdating;

// The deletion of the signed-in account, confirmed by a six-digit code the backend e-mails on
// request, and the local clean-up once the account is gone. Every query and command that involves
// time takes the date the deletion sheet shows, so the flow runs no timer. One network step runs
// at a time, as `task`; a result applies only while that task is still the current one. Main
// thread only.
class AccountDeletionFlow final : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        std::shared_ptr<AsyncTokenStore> keychain;
        std::shared_ptr<QuilloAccountAuthenticating> accountClient;
        std::shared_ptr<HistorySessionUpdating> historyStore;
        std::shared_ptr<VocabularySessionUpdating> vocabularyStore;
        // Dates the challenge when its reply arrives.
        Clock *clock = &SystemClock::shared();
    };

    struct Hooks
    {
        // No dictation, Ask result or other change of the user's choices is in flight.
        std::function<bool()> canChangeSettings;
    };

    AccountDeletionFlow(
        Services services, AccountSessionFlow &account, Hooks hooks, QObject *parent = nullptr);
    ~AccountDeletionFlow() override;

    const QuilloAccountDeletionState &state() const { return m_state; }
    const std::optional<QuilloAccountDeletionError> &error() const { return m_error; }
    // Grows whenever the sheet's code field must be emptied.
    int inputResetRevision() const { return m_inputResetRevision; }

    // Signed in, no other account operation running, no deletion open, settings changeable.
    bool canBegin() const;
    // Opens the notice; nothing when deletion cannot begin.
    void begin();
    // The first send from the notice, or a resend once the challenge's wait has passed.
    void requestCode(const QDateTime &now);
    // Deletes the account with `code` while the challenge is valid; an expired challenge is
    // reported as a wrong code and sends nothing.
    void confirm(const QString &code, const QDateTime &now);
    bool canSubmitCode(const QString &code, const QDateTime &now) const;
    // Whole seconds, rounded up, until a resend is allowed; 0 without a challenge.
    int resendDelay(const QDateTime &now) const;
    // Closes the flow; ignored while the account is being deleted.
    void cancel();
    // Closes the flow after the account was deleted.
    void acknowledge();
    // Cancels the running step and closes the flow; final.
    void terminate();

    // Six bytes of UTF-8, each an ASCII digit.
    static bool isWellFormedCode(const QString &code);

Q_SIGNALS:
    void stateChanged();
    void errorChanged();
    void inputResetRevisionChanged();
    // The settings message (none clears it) and whether it reports a success.
    void messageReported(const std::optional<QString> &message, bool isSuccess);

private:
    // Whether the stored token may go when the flow ends for want of a valid session: not when
    // the keyring could not be read, since a locked keyring is no reason to lose it.
    enum class StoredToken { remove, keep };
    // Whether a step empties the sheet's code field as it begins.
    enum class InputField { keep, reset };

    // Starts a network step as `task`, showing `state` while `step(self, id)` runs it; ends the
    // flow instead when the session can no longer start one.
    template<typename Step>
    void beginStep(const QuilloAccountDeletionState &state, InputField inputField, Step step);

    static QCoro::Task<> runCodeRequest(TaskTarget<AccountDeletionFlow> self, QUuid id,
        std::optional<ActiveAccountDeletionChallenge> previous, QString languageCode);
    static QCoro::Task<> runDeletion(TaskTarget<AccountDeletionFlow> self, QUuid id,
        ActiveAccountDeletionChallenge challenge, QString code);
    // The stored token for a step of task `id`; none, with the flow ended, when there is no
    // usable one or the task is no longer current.
    static QCoro::Task<std::optional<QString>> readToken(
        TaskTarget<AccountDeletionFlow> self, QUuid id);
    // The account is gone on the server: removes what this computer kept of it and signs out.
    static QCoro::Task<> finishDeletion(
        TaskTarget<AccountDeletionFlow> self, bool requiresAppleAction);
    // Shows a failed step's error and returns to `state`.
    void fail(QuilloAccountDeletionError error, const QuilloAccountDeletionState &state);
    // Ends the flow and the account, which the backend no longer accepts.
    void expireSession(StoredToken storedToken = StoredToken::remove);
    bool mayStartStep() const;
    bool isCurrent(const QUuid &id) const;
    void finishTask(const QUuid &id);
    void setState(const QuilloAccountDeletionState &state);
    void setError(const std::optional<QuilloAccountDeletionError> &error);
    void resetInput();

    Services services;
    AccountSessionFlow &account;
    Hooks hooks;
    QuilloAccountDeletionState m_state;
    std::optional<QuilloAccountDeletionError> m_error;
    int m_inputResetRevision = 0;
    TaskHandle task;
    bool isTerminating = false;
};

} // namespace Quillo
