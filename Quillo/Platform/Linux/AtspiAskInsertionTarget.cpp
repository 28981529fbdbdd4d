/*
 * Replaces a remembered selection in another application's text field over the accessibility bus,
 * as long as the field is still as it was. An insertion checks the target, brings the application
 * forward, waits, checks again, confirms the focus and only then writes. Once a write has begun,
 * the target counts as touched and later insertions are refused.
 */
#include "Platform/Linux/AtspiAskInsertionTarget.h"

#include "Platform/AccessibilityPermission.h"
#include "Platform/Linux/AtspiElement.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Support/Sleep.h"

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// The time the application's window gets to come to the front before the write.
constexpr auto activationWait = 100ms;

AtspiBusElement::Deadline messagingDeadline()
{
    // Taken afresh for each call, so the timeout bounds one bus call and not the whole insertion.
    return std::chrono::steady_clock::now() + AtspiElement::messagingTimeout;
}

} // namespace

AtspiAskInsertionTarget::AtspiAskInsertionTarget(
    Desktop desktop, Selection selection, std::unique_ptr<AtspiEditWatch> watch)
    : desktop(std::move(desktop)), selection(std::move(selection)), watch(std::move(watch))
{ }

AtspiAskInsertionTarget::~AtspiAskInsertionTarget() = default;

bool AtspiAskInsertionTarget::isUntouched() const
{
    // Without a watch, edits could not be noticed, so the target never counts as untouched.
    return !attempted && watch && !watch->changed();
}

QCoro::Task<bool> AtspiAskInsertionTarget::checkValidity()
{
    // An unset launch date is refused up front; otherwise it would compare equal to another unset
    // one below.
    if (!isUntouched() || !desktop.accessibility->isGranted() || !selection.launchDate)
        co_return false;
    // A relaunched application may have been given the same process id.
    if (EwmhWorkspace::launchDate(selection.processId) != selection.launchDate)
        co_return false;
    const AtspiBusElement &element = selection.element;
    if (co_await element.isSecure(messagingDeadline()))
        co_return false;
    if (co_await element.isTextSettable(messagingDeadline()) != true)
        co_return false;
    if (co_await element.selectedRange(messagingDeadline()) != selection.range)
        co_return false;
    // A bare caret, such as range 5 to 5, has no text to compare.
    if (selection.range.length() > 0
        && co_await element.text(selection.range, messagingDeadline()) != selection.text)
        co_return false;
    // An edit reported while the answers came in counts as well.
    co_return isUntouched();
}

QCoro::Task<std::optional<Failure<AskFailure>>> AtspiAskInsertionTarget::insert(
    QString text, std::function<bool()> shouldContinue, std::stop_token token)
{
    if (!shouldContinue() || !co_await checkValidity())
        co_return AskFailure::targetChanged;
    if (token.stop_requested())
        co_return Cancellation {};
    if (!desktop.workspace->activateApplication(selection.processId))
        co_return AskFailure::targetChanged;
    if (co_await sleep(*desktop.clock, activationWait, token) == SleepOutcome::cancelled
        || token.stop_requested())
        co_return Cancellation {};
    // The user may have typed or moved the selection during the activation wait, so the first
    // check no longer suffices.
    if (!shouldContinue() || !co_await checkValidity())
        co_return AskFailure::targetChanged;
    if (token.stop_requested())
        co_return Cancellation {};
    const auto front = desktop.workspace->frontmostApplication();
    if (!front || front->processId != selection.processId)
        co_return AskFailure::targetChanged;
    const auto focused
        = co_await desktop.focus->focusedBusElement(selection.processId, messagingDeadline());
    if (token.stop_requested())
        co_return Cancellation {};
    if (focused != selection.element)
        co_return AskFailure::targetChanged;
    // Set before the write starts, because a write that fails halfway may already have altered the
    // field and must not be repeated.
    attempted = true;
    co_return co_await write(std::move(text));
}

QCoro::Task<std::optional<Failure<AskFailure>>> AtspiAskInsertionTarget::write(QString text)
{
    const AtspiBusElement &element = selection.element;
    const AtspiTextRange &range = selection.range;
    // Inserting at the end of the range leaves the offsets before it valid for the deletion.
    // Replacing 5 to 8 with "hello" inserts at 8, deletes 5 to 8, and leaves the new text at 5 to
    // 10. If the insertion fails, the old text has not been deleted.
    if (!co_await element.insertText(range.end, text, selection.counting, messagingDeadline()))
        co_return AskFailure::writeFailed;
    if (range.length() > 0 && !co_await element.deleteText(range, messagingDeadline()))
        co_return AskFailure::writeFailed;
    // Measured in the selection's own counting, since the field's offsets may not match QString's
    // UTF-16 length.
    const qint64 end = range.start + atspiOffsetLength(text, selection.counting);
    // Reading the text back catches a field that accepted the calls but holds something else.
    if (co_await element.text({range.start, end}, messagingDeadline()) != text)
        co_return AskFailure::writeFailed;
    // Qt leaves the caret at the end of the field; the text is in, so a caret that stays there
    // is no failure of the write.
    co_await element.setCaretOffset(end, messagingDeadline());
    co_return std::nullopt;
}

} // namespace Quillo
