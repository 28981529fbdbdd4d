/*
 * Builds the context of an Ask exchange from a fixed series of awaited reads: the focused element,
 * the password check, the edit watch, the range, the counting, the text and a last validity check.
 * Other events run during each wait, so the stop token is looked at after each one before its
 * result is used. A missing range or text gives an empty context, while a refused permission, a
 * password field and an over-long selection give failures.
 */
#include "Platform/Linux/AtspiAskSelectionService.h"

#include "Ask/Exchange/AskSelectionBounds.h"
#include "Platform/AccessibilityPermission.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Workspace.h"

#include <algorithm>

namespace Quillo {

AtspiAskSelectionService::AtspiAskSelectionService(
    AtspiAskInsertionTarget::Desktop desktop, qint64 ownProcessId)
    : desktop(std::move(desktop)), ownProcessId(ownProcessId)
{ }

QCoro::Task<Result<AskSelectionContext, Failure<AskFailure>>> AtspiAskSelectionService::capture(
    std::stop_token token)
{
    using Availability = AskSelectionContext::Availability;
    if (!desktop.accessibility->isGranted())
        co_return AskFailure::permissions;
    const auto application = desktop.workspace->frontmostApplication();
    if (!application || application->processId == ownProcessId)
        co_return AskSelectionContext {};
    // Each read waits for the application up to its own limit and the capture's; the target's
    // own calls later each get the messaging time-out.
    const AtspiBusElement::Deadline captureDeadline
        = std::chrono::steady_clock::now() + captureLimit;
    // Worked out anew for each read: one that begins 12 s into the capture gets the remaining 3 s,
    // not 5.
    const auto readDeadline = [captureDeadline] {
        return std::min(captureDeadline, std::chrono::steady_clock::now() + readLimit);
    };
    const auto found
        = co_await desktop.focus->focusedBusElement(application->processId, readDeadline());
    if (token.stop_requested())
        co_return Cancellation {};
    if (!found)
        co_return AskSelectionContext {};
    const AtspiBusElement element = *found;

    const bool secure = co_await element.isSecure(readDeadline());
    if (token.stop_requested())
        co_return Cancellation {};
    // Decided before range and text are asked for, so that no password is read.
    if (secure)
        co_return AskFailure::sensitiveTarget;
    // Watched from here on, so that no change between the reads and the target goes unseen.
    auto watch = co_await AtspiEditWatch::start(element);
    if (token.stop_requested())
        co_return Cancellation {};
    const auto range = co_await element.selectedRange(readDeadline());
    if (token.stop_requested())
        co_return Cancellation {};
    // A bare caret, a range of length 0, goes on: text can still be inserted there.
    if (!range || range->start < 0 || range->length() < 0)
        co_return AskSelectionContext {};
    if (!AskSelectionBounds::rangeMayBeRead(range->length()))
        co_return AskFailure::selectionTooLong;
    const auto counting = co_await element.textCounting(readDeadline());
    if (token.stop_requested())
        co_return Cancellation {};
    QString text;
    if (range->length() > 0) {
        const auto read = co_await element.text(*range, readDeadline());
        if (token.stop_requested())
            co_return Cancellation {};
        // Text and range must agree in the bridge's units: a range from 4 to 9 has to bring 5. A
        // mismatch can come from an edit between the two reads.
        if (!counting || !read || read->isEmpty()
            || atspiOffsetLength(*read, *counting) != range->length())
            co_return AskSelectionContext {};
        text = *read;
    }
    if (!AskSelectionBounds::textFits(text))
        co_return AskFailure::selectionTooLong;

    AskSelectionContext context {
        .text = text,
        .availability = text.isEmpty() ? Availability::none : Availability::selected,
        .target = nullptr,
    };
    // Only an empty selection gets here without the counting, as one with text was given up above.
    if (!counting)
        co_return context;
    auto target = std::make_shared<AtspiAskInsertionTarget>(desktop,
        AtspiAskInsertionTarget::Selection {
            .processId = application->processId,
            .launchDate = application->launchDate,
            .element = element,
            .range = *range,
            .text = text,
            .counting = *counting,
        },
        std::move(watch));
    // A target that does not hold is dropped, and the text is returned without it.
    const bool valid = co_await target->checkValidity();
    if (token.stop_requested())
        co_return Cancellation {};
    if (valid)
        context.target = std::move(target);
    co_return context;
}

} // namespace Quillo
