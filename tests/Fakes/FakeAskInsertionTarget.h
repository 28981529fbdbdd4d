#pragma once

#include "Ask/Exchange/AskInsertionTarget.h"
#include "Fakes/PendingReply.h"

#include <QStringList>

namespace Quillo {

// A captured selection of another application, in memory: `valid` is what it answers, and a
// write takes what the test gives through `writeOutcome` (none for a written text). Like the real
// one it writes at most once.
class FakeAskInsertionTarget final : public AskInsertionTarget
{
public:
    QCoro::Task<bool> checkValidity() override
    {
        ++validityChecks;
        if (holdValidity) {
            const auto answer = co_await validityReply.wait({});
            co_return answer.value_or(false);
        }
        co_return valid && !attempted;
    }

    QCoro::Task<std::optional<Failure<AskFailure>>> insert(
        QString text, std::function<bool()> shouldContinue, std::stop_token token) override
    {
        if (attempted || !valid || !shouldContinue())
            co_return AskFailure::targetChanged;
        const auto outcome = co_await writeOutcome.wait(token);
        if (!outcome || token.stop_requested())
            co_return Cancellation {};
        if (!shouldContinue())
            co_return AskFailure::targetChanged;
        attempted = true;
        if (*outcome)
            co_return **outcome;
        written.append(text);
        co_return std::nullopt;
    }

    bool valid = true;
    bool attempted = false;
    // Validity checks wait for `validityReply` instead of answering at once.
    bool holdValidity = false;
    int validityChecks = 0;
    PendingReply<bool> validityReply;
    PendingReply<std::optional<AskFailure>> writeOutcome;
    QStringList written;
};

} // namespace Quillo
