#pragma once

#include "Backend/AskGenerating.h"
#include "Fakes/PendingReply.h"

#include <vector>

namespace Quillo {

// The Ask route without a backend: it records each request and waits for the test to answer it
// through `reply`.
class FakeAskGenerator final : public AskGenerating
{
public:
    struct Request
    {
        AskInput input;
        QString sessionToken;
    };

    QCoro::Task<Result<AskResult, AskGenerationFailure>> askAssistant(
        AskInput input, QString sessionToken, std::stop_token token) override
    {
        requests.push_back({input, sessionToken});
        auto answer = co_await reply.wait(token);
        if (!answer || token.stop_requested())
            co_return Cancellation {};
        co_return std::move(*answer);
    }

    std::vector<Request> requests;
    PendingReply<Result<AskResult, AskGenerationFailure>> reply;
};

} // namespace Quillo
