/*
 * Records each request, then answers it from the script or from the test's pending reply.
 */
#include "Fakes/FakeSpeechSessionAuthorizer.h"

namespace Quillo {

QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>>
FakeSpeechSessionAuthorizer::authorizeSession(
    QString sessionToken, QUuid requestID, std::stop_token token)
{
    requests.push_back({sessionToken, requestID});
    std::optional<Result<SpeechSessionLease, QuilloCloudError>> answer;
    if (!scriptedReplies.empty()) {
        answer.emplace(std::move(scriptedReplies.front()));
        scriptedReplies.pop_front();
    } else {
        answer = co_await reply.wait(token);
    }
    // A requested stop wins even over a scripted reply, which has been used up by then.
    if (!answer || token.stop_requested()) {
        ++cancelled;
        co_return Cancellation {};
    }
    if (!answer->hasValue())
        co_return answer->error();
    co_return std::move(*answer).value();
}

} // namespace Quillo
