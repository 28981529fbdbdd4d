#pragma once

#include "Backend/QuilloCloudError.h"
#include "Support/Result.h"
#include "TextProcessing/CloudTextProcessingError.h"
#include "TextProcessing/TextProcessingConfiguration.h"

#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <stop_token>
#include <variant>

namespace Quillo {

// A rewrite that did not come back: cancelled, a transport failure of the send (timedOut or
// unavailable, passed on as they are), or a reply that was refused.
using CloudTextProcessingFailure
    = std::variant<Cancellation, QuilloCloudError, CloudTextProcessingError>;

// Rewrites a finished transcript on the backend in the session's writing style.
class CloudTextProcessing
{
public:
    virtual ~CloudTextProcessing() = default;

    // `requestID` is the dictation's session id; the reply must echo it. `sessionToken` is a
    // secret and never leaves the request.
    virtual QCoro::Task<Result<QString, CloudTextProcessingFailure>> processText(QString text,
        TextProcessingConfiguration configuration, QString sessionToken, QUuid requestID,
        std::stop_token token)
        = 0;
};

} // namespace Quillo
