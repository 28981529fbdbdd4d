/*
 * Ties the account state of the model to the keyring and the account client. Restoring reads a
 * stored token, refreshes it and saves the new one; signing out and rejection delete it. These
 * paths end in applyAccountSession, which publishes the account and passes a session, or none, to
 * history, vocabulary and speech leases. One accountTask handle, told apart by id, covers the
 * work, and a coroutine checks its target again after each wait, since the model may be gone by
 * then.
 */
#include "App/AppModel.h"

#include "Audio/SpeechSessionLeaseManaging.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "History/HistorySessionUpdating.h"
#include "Localization/L10n.h"
#include "Vocabulary/VocabularySessionUpdating.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

QString AppModel::placeholderAccountInitials()
{
    return u"Q"_s;
}

AsyncTokenStore &AppModel::asyncKeychain()
{
    // Built on first use and then shared, so reads, saves and deletes made through this model go
    // through one store and keep their order.
    if (!m_asyncKeychain)
        m_asyncKeychain = std::make_shared<AsyncTokenStore>(services.keychain);
    return *m_asyncKeychain;
}

void AppModel::applyAccountSession(const std::optional<QuilloAccountSession> &session,
    QuilloAccountStatus status, bool keepAccountTexts)
{
    publish(m_accountStatus, status, &AppModel::accountStatusChanged);
    if (session) {
        publish(m_accountName, session->name, &AppModel::accountNameChanged);
        publish(m_accountEmail, session->email, &AppModel::accountEmailChanged);
        publish(m_accountInitials, session->initials, &AppModel::accountInitialsChanged);
    } else if (!keepAccountTexts) {
        publish(m_accountName, QString(), &AppModel::accountNameChanged);
        publish(m_accountEmail, QString(), &AppModel::accountEmailChanged);
        publish(m_accountInitials, placeholderAccountInitials(), &AppModel::accountInitialsChanged);
    }

    // Kept texts never keep the dependents signed in: they see a session only with signedIn.
    const bool signedIn = session && status == QuilloAccountStatus::signedIn;
    const std::optional<QuilloAccountSession> dependentSession = signedIn ? session : std::nullopt;
    services.historyStore->updateSession(dependentSession);
    services.vocabularyStore->updateSession(dependentSession);
    // Invalidated on each call, signed in or not, and before the new token is set, so that no
    // lease got under the former account carries over.
    services.speechLeaseManager->invalidate();
    // Without a session only a provisional recording is ended; a dictation that already has a
    // session id is not touched here.
    if (signedIn)
        services.speechLeaseManager->updateAuthToken(session->token);
    else
        cancelRecordingStartup();
}

bool AppModel::canChangeAccount() const
{
    if (isTerminating || recordingStartup)
        return false;
    if (m_phase.isBusy())
        return false;
    // Both states mean that an account task is still at work and will publish its own result,
    // which a second change would collide with.
    return m_accountStatus != QuilloAccountStatus::submitting
        && m_accountStatus != QuilloAccountStatus::restoring;
}

void AppModel::clearPendingAccountAuthentication()
{
    pendingAccountAuthentication.reset();
    publish(m_accountAuthenticationPending, false, &AppModel::accountAuthenticationPendingChanged);
    publish(
        m_accountAuthenticationMethod, std::nullopt, &AppModel::accountAuthenticationMethodChanged);
}

void AppModel::finishAccountTask(const QUuid &id)
{
    // A superseded task still holds its old id, so it cannot drop the handle of its successor.
    // Detached, not cancelled, because the caller is the task itself.
    if (accountTask.id() == id)
        accountTask.detach();
}

void AppModel::signOut()
{
    if (!canChangeAccount())
        return;
    accountTask = {};
    clearPendingAccountAuthentication();

    // Runs as the account task so that a sign-in started meanwhile supersedes it: the keyring
    // still deletes first, since its calls keep their order.
    const QUuid id = QUuid::createUuid();
    accountTask = TaskHandle::start(
        this,
        [id](TaskTarget<AppModel> self) -> QCoro::Task<> {
            const std::optional<KeychainStoreError> failure
                = co_await self->asyncKeychain().deleteAuthToken();
            if (!self)
                co_return;
            self->finishAccountTask(id);
            // Still signed in: the token the keyring holds would sign the user back in.
            if (failure) {
                self->setSettingsMessage(localizedDescription(*failure), false);
                co_return;
            }
            self->applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
            self->setSettingsMessage(L10n::string(u"account.message.signed_out"), true);
        },
        id);
}

void AppModel::handleUnauthorized()
{
    clearPendingAccountAuthentication();
    // Not awaited: a failure changes nothing here, and a later save still comes after it.
    asyncKeychain().deleteAuthToken();
    applyAccountSession(std::nullopt, QuilloAccountStatus::expired, false);
    setSettingsMessage(L10n::string(u"account.error.unauthorized"), false);
}

void AppModel::restoreAccountSession()
{
    clearPendingAccountAuthentication();
    // With an account task already under way no second one starts: the state becomes signed out
    // and that task goes on.
    if (!accountTask.id().isNull()) {
        applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
        return;
    }

    const QUuid id = QUuid::createUuid();
    accountTask = TaskHandle::start(
        this,
        [id](TaskTarget<AppModel> self) -> QCoro::Task<> {
            const auto read = co_await self->asyncKeychain().readAuthToken();
            if (!self)
                co_return;
            // An unreadable item is left alone: a locked keyring is no reason to lose it.
            if (!read || !read.value() || read.value()->isEmpty()) {
                self->finishAccountTask(id);
                self->applyAccountSession(std::nullopt, QuilloAccountStatus::signedOut, false);
                co_return;
            }
            // Published only once a token is found. From here canChangeAccount answers false, so
            // signOut does nothing until the refresh has ended; during the keyring read above it
            // can still step in.
            self->publish(self->m_accountStatus, QuilloAccountStatus::restoring,
                &AppModel::accountStatusChanged);
            co_await runAccountRefresh(self, *read.value());
            if (self)
                self->finishAccountTask(id);
        },
        id);
}

QCoro::Task<> AppModel::runAccountRefresh(TaskTarget<AppModel> self, QString storedToken)
{
    if (!self)
        co_return;
    // Held here, so the client outlives the call even if the model goes.
    const std::shared_ptr<QuilloAccountAuthenticating> client = self->services.accountClient;
    auto refreshed = co_await client->refreshSession(std::move(storedToken), self.stopToken());
    if (!self)
        co_return;

    // Stays empty when the refresh worked but the save failed. That case matches neither rejection
    // below and ends as expired with the texts kept.
    std::optional<QuilloAccountError> error;
    if (refreshed) {
        // Saved before the session is applied, so signedIn is published only when the keyring has
        // taken the new token.
        const std::optional<KeychainStoreError> saveFailure
            = co_await self->asyncKeychain().saveAuthToken(refreshed.value().token);
        if (!self)
            co_return;
        if (!saveFailure) {
            self->applyAccountSession(refreshed.value(), QuilloAccountStatus::signedIn, false);
            co_return;
        }
    } else if (isCancellation(refreshed.error())) {
        // Cancelled: nothing is published, and the state is left to whoever stopped the task.
        co_return;
    } else {
        // Cancellation is ruled out above, so the variant holds an account error here and the get
        // cannot throw.
        error = std::get<QuilloAccountError>(refreshed.error());
    }

    // The server turned the token down, so trying it again at the next launch is pointless. It is
    // deleted, and the texts are cleared with it.
    if (error == QuilloAccountError::unauthorized || error == QuilloAccountError::forbidden) {
        co_await self->asyncKeychain().deleteAuthToken();
        if (!self)
            co_return;
        self->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, false);
        co_return;
    }
    // The token stays stored and the texts on screen, so the next launch tries again.
    self->applyAccountSession(std::nullopt, QuilloAccountStatus::expired, true);
}

} // namespace Quillo
