#pragma once

#include "Backend/CloudTextProcessing.h"
#include "Fakes/PendingReply.h"

#include <deque>
#include <vector>

namespace Quillo {

// A backend rewrite without a backend: it records each request and answers with the next of
// `scriptedReplies`, or, with none left, waits for the test to answer through `reply`.
class FakeTextProcessingClient final : public CloudTextProcessing
{
public:
    struct Request
    {
        QString text;
        TextProcessingConfiguration configuration;
        QString sessionToken;
        QUuid requestID;
    };

    QCoro::Task<Result<QString, CloudTextProcessingFailure>> processText(QString text,
        TextProcessingConfiguration configuration, QString sessionToken, QUuid requestID,
        std::stop_token token) override
    {
        requests.push_back({text, configuration, sessionToken, requestID});
        std::optional<Result<QString, CloudTextProcessingFailure>> answer;
        if (!scriptedReplies.empty()) {
            answer.emplace(std::move(scriptedReplies.front()));
            scriptedReplies.pop_front();
        } else {
            answer = co_await reply.wait(token);
        }
        if (!answer || token.stop_requested())
            co_return Cancellation {};
        co_return std::move(*answer);
    }

    std::vector<Request> requests;
    std::deque<Result<QString, CloudTextProcessingFailure>> scriptedReplies;
    PendingReply<Result<QString, CloudTextProcessingFailure>> reply;
};

} // namespace Quillo
