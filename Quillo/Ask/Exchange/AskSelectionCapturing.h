#pragma once

#include "Ask/AskFailure.h"
#include "Ask/Exchange/AskSelectionContext.h"
#include "Support/Result.h"

#include <QCoroTask>

#include <stop_token>

namespace Quillo {

// Reads what is selected in the focused field of the application in front, for the start of an
// Ask session. Asynchronous, so that an application slow to answer never holds the caller's
// thread. Fails with permissions, sensitiveTarget (a password field) or selectionTooLong; a
// selection that cannot be read is an unavailable context, not a failure.
class AskSelectionCapturing
{
public:
    virtual ~AskSelectionCapturing() = default;

    virtual QCoro::Task<Result<AskSelectionContext, Failure<AskFailure>>> capture(
        std::stop_token token)
        = 0;
};

} // namespace Quillo
