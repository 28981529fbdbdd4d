#pragma once

#include "Ask/AskFailure.h"
#include "Ask/AskInput.h"
#include "Ask/AskResult.h"
#include "Backend/QuilloCloudError.h"
#include "Support/Result.h"

#include <QString>

#include <QCoroTask>

#include <stop_token>
#include <variant>

namespace Quillo {

// An Ask request that produced no result: cancelled, a transport failure of the send (timedOut
// or unavailable, passed on as they are), or a refused reply.
using AskGenerationFailure = std::variant<Cancellation, QuilloCloudError, AskFailure>;

// Answers one Ask input on the backend.
class AskGenerating
{
public:
    virtual ~AskGenerating() = default;

    // `sessionToken` is a secret and never leaves the request.
    virtual QCoro::Task<Result<AskResult, AskGenerationFailure>> askAssistant(
        AskInput input, QString sessionToken, std::stop_token token)
        = 0;
};

} // namespace Quillo
