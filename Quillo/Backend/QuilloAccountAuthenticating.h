#pragma once

#include "Backend/QuilloAccountError.h"
#include "Backend/QuilloAccountSession.h"
#include "Backend/QuilloAuthenticationTransaction.h"
#include "Support/Result.h"

#include <QString>

#include <QCoroTask>

#include <stop_token>

namespace Quillo {

// A deletion code was e-mailed: the challenge it answers, how long the code is valid and how
// long before another may be requested.
struct AccountDeletionChallengeReply
{
    QString id;
    int expiresInSeconds = 0;
    int retryAfterSeconds = 0;

    bool operator==(const AccountDeletionChallengeReply &) const = default;
};

// Creating, renewing and deleting an account session on the backend. Every call ends with a
// Cancellation when `token` is stopped; the texts passed in (tokens, codes, verifiers) are
// secrets and never leave the request.
class QuilloAccountAuthenticating
{
public:
    virtual ~QuilloAccountAuthenticating() = default;

    // Opens a browser sign-in for the proof's state and code challenge; `languageCode` picks
    // the website's language.
    virtual QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
    createAuthenticationTransaction(
        QString state, QString codeChallenge, QString languageCode, std::stop_token token)
        = 0;

    // Trades the code the browser returned for a session.
    virtual QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
    exchangeAuthorizationCode(QString transactionID, QString code, QString state,
        QString codeVerifier, std::stop_token token)
        = 0;

    // A session with a new token for a stored one.
    virtual QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>> refreshSession(
        QString sessionToken, std::stop_token token)
        = 0;

    // Has a deletion code e-mailed to the account's address.
    virtual QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
    requestDeletionChallenge(QString sessionToken, QString languageCode, std::stop_token token) = 0;

    // Deletes the account; true when the user must still revoke the sign-in at Apple.
    virtual QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>> deleteAccount(
        QString sessionToken, QString challengeID, QString code, std::stop_token token)
        = 0;
};

} // namespace Quillo
