#pragma once

#include "Backend/CloudRequest.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"

#include <QString>
#include <QUrl>

namespace Quillo {

// The backend's account routes: sign-in transactions and code exchange, session refresh on the
// PocketBase users collection, and account deletion. Each call is one JSON POST; every reply is
// checked strictly and every failure maps to the call's error family. Holds no mutable state,
// so concurrent calls are independent.
class PocketBaseAccountClient final : public QuilloAccountAuthenticating
{
public:
    PocketBaseAccountClient(
        const QuilloBackendRuntimeConfiguration &runtime, CloudSessionConfiguration configuration);

    QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
    createAuthenticationTransaction(
        QString state, QString codeChallenge, QString languageCode, std::stop_token token) override;
    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
    exchangeAuthorizationCode(QString transactionID, QString code, QString state,
        QString codeVerifier, std::stop_token token) override;
    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>> refreshSession(
        QString sessionToken, std::stop_token token) override;
    QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
    requestDeletionChallenge(
        QString sessionToken, QString languageCode, std::stop_token token) override;
    QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>> deleteAccount(
        QString sessionToken, QString challengeID, QString code, std::stop_token token) override;

private:
    const QString baseURL;
    const QUrl authWebOrigin;
    const CloudSessionConfiguration configuration;
};

} // namespace Quillo
