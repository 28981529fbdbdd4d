#pragma once

#include "Ask/AskFailure.h"
#include "Support/Result.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace Quillo {

// Where an Ask result can be written: exactly the selection captured in another application,
// and only while nothing has changed there since (the same launch of the application, the same
// focused element, range and text, no edit or selection change reported, no earlier write).
// Main thread only.
class AskInsertionTarget
{
public:
    virtual ~AskInsertionTarget() = default;

    // Asks the other application whether a write may still happen; false when it does not
    // answer within a second. Never blocks the calling thread.
    virtual QCoro::Task<bool> checkValidity() = 0;
    // Writes `text` in place of the selection, once: a second call fails with targetChanged.
    // `shouldContinue` is the caller's last-moment veto, asked before writing. Fails with
    // targetChanged when the veto, the validity or the focus stops the write before anything was
    // written, with writeFailed when the application refused the write.
    virtual QCoro::Task<std::optional<Failure<AskFailure>>> insert(
        QString text, std::function<bool()> shouldContinue, std::stop_token token)
        = 0;
};

} // namespace Quillo
