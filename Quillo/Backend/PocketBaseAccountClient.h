#pragma once

#include "Backend/CloudRequest.h"
#include "Backend/QuilloAccountAuthenticating.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"

#include <QString>
#include <QStringView>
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

// Whether an authorize URL handed out by the backend leads to the sign-in website for this
// transaction: same scheme, host (both case-insensitive) and port (443 when none) as the
// origin; no user, password or fragment; the path "/app/auth", optionally after a website
// language; and the single query item "transaction" naming the transaction.
bool isValidAuthorizeURL(const QUrl &url, const QUrl &authWebOrigin, QStringView transactionID);

// The name shown for an account: the server's name with its white space collapsed, else the
// e-mail's local part collapsed the same way, else "Quillo User". A collapsed text is used only
// when it is non-empty, at most 255 bytes in UTF-8 and free of control and format characters.
QString accountDisplayName(const QString &name, const QString &email);
// The avatar initials: the display name's first visible character in upper case (full mapping,
// so "ß" gives "SS").
QString accountInitials(const QString &displayName);

} // namespace Quillo
