#pragma once

#include "Ask/Exchange/AskSelectionCapturing.h"
#include "Support/SharedCompletion.h"

#include <memory>
#include <optional>

namespace Quillo {

// A capture that answers at once with what the test set: `context`, or `failure` when set. With
// `hang` set it answers only once that completes, whatever stop is asked for meanwhile, as a
// capture stuck on an application that does not answer.
class FakeAskSelectionCapture final : public AskSelectionCapturing
{
public:
    QCoro::Task<Result<AskSelectionContext, Failure<AskFailure>>> capture(std::stop_token) override
    {
        ++captures;
        if (const auto held = hang)
            co_await held->wait({});
        if (failure)
            co_return *failure;
        co_return context;
    }

    AskSelectionContext context;
    std::optional<AskFailure> failure;
    std::shared_ptr<SharedCompletion<bool>> hang;
    int captures = 0;
};

} // namespace Quillo
