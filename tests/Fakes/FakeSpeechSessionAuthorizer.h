#pragma once

#include "Audio/Speech/SpeechSessionAuthorizing.h"
#include "Fakes/PendingReply.h"

#include <deque>
#include <vector>

namespace Quillo {

// The backend's speech-session route in memory. Each request takes the next of
// `scriptedReplies` at once; with none left it waits for the test to answer through `reply`.
class FakeSpeechSessionAuthorizer final : public SpeechSessionAuthorizing
{
public:
    struct Request
    {
        QString sessionToken;
        QUuid requestID;
    };

    QCoro::Task<Result<SpeechSessionLease, Failure<QuilloCloudError>>> authorizeSession(
        QString sessionToken, QUuid requestID, std::stop_token token) override;

    std::vector<Request> requests;
    std::deque<Result<SpeechSessionLease, QuilloCloudError>> scriptedReplies;
    PendingReply<Result<SpeechSessionLease, QuilloCloudError>> reply;
    // Requests that ended by cancellation.
    int cancelled = 0;
};

} // namespace Quillo
