/*
 * Plays the account backend for tests that answer by hand. Each of the five calls first appends
 * its arguments to a list of its own, then suspends on a `PendingReply` of its own, so a test can
 * inspect a request while it is still open and answer one route while another waits. What the wait
 * yields goes through `unwrap`, which turns an optional `Result` into the interface's result, with
 * its three endings: value, error or cancellation.
 */
#pragma once

#include "Backend/QuilloAccountAuthenticating.h"
#include "Fakes/PendingReply.h"

#include <utility>
#include <vector>

namespace Quillo {

// An account backend whose answers the test gives: each call waits for its reply and ends with a
// Cancellation when stopped first.
class FakeAccountClient final : public QuilloAccountAuthenticating
{
public:
    using SessionResult = Result<QuilloAccountSession, QuilloAccountError>;
    using TransactionResult = Result<QuilloAuthenticationTransaction, QuilloAccountError>;
    using ChallengeResult = Result<AccountDeletionChallengeReply, QuilloAccountDeletionError>;
    using DeletionResult = Result<bool, QuilloAccountDeletionError>;

    // Filled by position in createAuthenticationTransaction(). The fields share one type, so
    // swapping two of them still compiles and records values under the wrong names.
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
    struct Deletion
    {
        QString sessionToken;
        QString challengeID;
        QString code;
    };

    QCoro::Task<Result<QuilloAuthenticationTransaction, Failure<QuilloAccountError>>>
    createAuthenticationTransaction(
        QString state, QString codeChallenge, QString languageCode, std::stop_token token) override
    {
        // Recorded before the wait, so the request is visible even if it is never answered or ends
        // as a cancellation.
        transactionRequests.push_back({state, codeChallenge, languageCode});
        // The token is used by the wait alone: whether the call counts as cancelled depends on the
        // wait coming back empty.
        co_return unwrap(co_await transactionReply.wait(token));
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>>
    exchangeAuthorizationCode(QString transactionID, QString code, QString state,
        QString codeVerifier, std::stop_token token) override
    {
        // The order must match the fields of `Exchange`, where `code` comes before `state`.
        exchanges.push_back({transactionID, code, state, codeVerifier});
        co_return unwrap(co_await exchangeReply.wait(token));
    }

    QCoro::Task<Result<QuilloAccountSession, Failure<QuilloAccountError>>> refreshSession(
        QString sessionToken, std::stop_token token) override
    {
        refreshedTokens.push_back(sessionToken);
        // Refresh and code exchange both yield a session but wait on separate replies, so
        // answering `exchangeReply` leaves a refresh waiting.
        co_return unwrap(co_await refreshReply.wait(token));
    }

    QCoro::Task<Result<AccountDeletionChallengeReply, Failure<QuilloAccountDeletionError>>>
    requestDeletionChallenge(
        QString sessionToken, QString languageCode, std::stop_token token) override
    {
        challengeRequests.push_back({sessionToken, languageCode});
        co_return unwrap(co_await challengeReply.wait(token));
    }

    QCoro::Task<Result<bool, Failure<QuilloAccountDeletionError>>> deleteAccount(
        QString sessionToken, QString challengeID, QString code, std::stop_token token) override
    {
        deletions.push_back({sessionToken, challengeID, code});
        co_return unwrap(co_await deletionReply.wait(token));
    }

    PendingReply<TransactionResult> transactionReply;
    PendingReply<SessionResult> exchangeReply;
    PendingReply<SessionResult> refreshReply;
    PendingReply<ChallengeResult> challengeReply;
    PendingReply<DeletionResult> deletionReply;
    std::vector<TransactionRequest> transactionRequests;
    // Secrets in real use, never printed.
    std::vector<Exchange> exchanges;
    // The stored tokens refreshes were asked for; secrets in real use, never printed.
    std::vector<QString> refreshedTokens;
    // The session token and language code of each deletion-code request.
    std::vector<std::pair<QString, QString>> challengeRequests;
    std::vector<Deletion> deletions;

private:
    // A stop before the answer is a Cancellation.
    template<typename T, typename Error>
    static Result<T, Failure<Error>> unwrap(const std::optional<Result<T, Error>> &answer)
    {
        // Two layers are peeled here: the outer optional is empty when no answer came, and the
        // inner `Result` tests false when the answer is an error. The outer test must come first,
        // since `*answer` needs a value.
        if (!answer)
            return Cancellation {};
        if (!*answer)
            return answer->error();
        return answer->value();
    }
};

} // namespace Quillo
