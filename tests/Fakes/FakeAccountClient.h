#pragma once

#include "Backend/QuilloAccountAuthenticating.h"
#include "Fakes/PendingReply.h"

#include <vector>

namespace Quillo {

// An account backend whose answers the test gives: each sign-in call and refresh waits for its
// reply and ends with a Cancellation when stopped first. The calls it has no script for fail as
// the network would.
class FakeAccountClient final : public QuilloAccountAuthenticating
{
public:
    using SessionResult = Result<QuilloAccountSession, QuilloAccountError>;
    using TransactionResult = Result<QuilloAuthenticationTransaction, QuilloAccountError>;

    struct TransactionRequest
    {
        QString state;
        QString codeChallenge;
        QString languageCode;
    };
    struct Exchange
    {
        QString transactionID;
        QString code;
        QString state;
        QString codeVerifier;
    };

    QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
    createAuthenticationTransaction(
        QString state, QString codeChallenge, QString languageCode, std::stop_token token) override
    {
        transactionRequests.push_back({state, codeChallenge, languageCode});
        co_return unwrap(co_await transactionReply.wait(token));
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
    exchangeAuthorizationCode(QString transactionID, QString code, QString state,
        QString codeVerifier, std::stop_token token) override
    {
        exchanges.push_back({transactionID, code, state, codeVerifier});
        co_return unwrap(co_await exchangeReply.wait(token));
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>> refreshSession(
        QString sessionToken, std::stop_token token) override
    {
        refreshedTokens.push_back(sessionToken);
        co_return unwrap(co_await refreshReply.wait(token));
    }

    QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
    requestDeletionChallenge(QString, QString, std::stop_token) override
    {
        co_return QuilloAccountDeletionError::network;
    }

    QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>> deleteAccount(
        QString, QString, QString, std::stop_token) override
    {
        co_return QuilloAccountDeletionError::network;
    }

    PendingReply<TransactionResult> transactionReply;
    PendingReply<SessionResult> exchangeReply;
    PendingReply<SessionResult> refreshReply;
    std::vector<TransactionRequest> transactionRequests;
    // Secrets in real use, never printed.
    std::vector<Exchange> exchanges;
    // The stored tokens refreshes were asked for; secrets in real use, never printed.
    std::vector<QString> refreshedTokens;

private:
    // A stop before the answer is a Cancellation.
    template<typename T>
    static Result<T, Failure<QuilloAccountError>> unwrap(
        const std::optional<Result<T, QuilloAccountError>> &answer)
    {
        if (!answer)
            return Cancellation {};
        if (!*answer)
            return answer->error();
        return answer->value();
    }
};

} // namespace Quillo
