#pragma once

#include "Ask/Exchange/AskSelectionCapturing.h"
#include "Platform/Linux/AtspiAskInsertionTarget.h"

#include <chrono>

namespace Quillo {

// Captures the selection of the focused field of the application in front over AT-SPI: the
// field the dictation's focus tracking finds, looked up and asked with asynchronous calls. Each
// read waits for the application at most `readLimit`, and the capture as a whole `captureLimit`:
// an application that does not answer leaves the selection unavailable. A stop requested through
// the capture's token ends it after the read under way. A password field (or a field inside one up
// to six levels up) fails with sensitiveTarget; a selection over the bounds fails with
// selectionTooLong, unread when its range alone is too long. The field's changes are watched from
// before its selection is read; the context holds a target when the field takes text, its changes
// can be watched and the target answers valid.
class AtspiAskSelectionService final : public AskSelectionCapturing
{
public:
    static constexpr std::chrono::seconds readLimit {5};
    static constexpr std::chrono::seconds captureLimit {15};

    // `ownProcessId` is this program's, whose windows are never captured.
    AtspiAskSelectionService(AtspiAskInsertionTarget::Desktop desktop, qint64 ownProcessId);

    QCoro::Task<Result<AskSelectionContext, Failure<AskFailure>>> capture(
        std::stop_token token) override;

private:
    const AtspiAskInsertionTarget::Desktop desktop;
    const qint64 ownProcessId;
};

} // namespace Quillo
