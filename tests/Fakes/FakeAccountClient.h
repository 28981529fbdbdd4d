#pragma once

#include "Backend/QuilloAccountAuthenticating.h"
#include "Fakes/PendingReply.h"

#include <vector>

namespace Quillo {

// An account backend whose answers the test gives: each refresh waits for `refreshReply` and
// ends with a Cancellation when stopped first. The calls it has no script for fail as the
// network would.
class FakeAccountClient final : public QuilloAccountAuthenticating
{
public:
    using SessionResult = Result<QuilloAccountSession, QuilloAccountError>;

    QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
    createAuthenticationTransaction(QString, QString, QString, std::stop_token) override
    {
        co_return QuilloAccountError::network;
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
    exchangeAuthorizationCode(QString, QString, QString, QString, std::stop_token) override
    {
        co_return QuilloAccountError::network;
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>> refreshSession(
        QString sessionToken, std::stop_token token) override
    {
        refreshedTokens.push_back(sessionToken);
        const std::optional<SessionResult> answer = co_await refreshReply.wait(token);
        if (!answer)
            co_return Cancellation {};
        if (!*answer)
            co_return answer->error();
        co_return answer->value();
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

    PendingReply<SessionResult> refreshReply;
    // The stored tokens refreshes were asked for; secrets in real use, never printed.
    std::vector<QString> refreshedTokens;
};

} // namespace Quillo
