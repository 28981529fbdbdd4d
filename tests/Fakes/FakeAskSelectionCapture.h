#pragma once

#include "Ask/Exchange/AskSelectionCapturing.h"

#include <optional>

namespace Quillo {

// A capture that answers at once with what the test set: `context`, or `failure` when set.
class FakeAskSelectionCapture final : public AskSelectionCapturing
{
public:
    QCoro::Task<Result<AskSelectionContext, Failure<AskFailure>>> capture(std::stop_token) override
    {
        ++captures;
        if (failure)
            co_return *failure;
        co_return context;
    }

    AskSelectionContext context;
    std::optional<AskFailure> failure;
    int captures = 0;
};

} // namespace Quillo
