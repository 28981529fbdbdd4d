/*
 * Simulates accessible elements and the focus among them. The focus object makes the elements and
 * maps each process to its focused one. An element's takeFocus() asks that object to move the
 * focus, at once or after a delay on the clock, and isFocused() reads the map back.
 */
#include "Fakes/FakeAccessibility.h"

#include <utility>

namespace Quillo {

FakeAccessibleElement::FakeAccessibleElement(FakeAccessibilityFocus &focus, AccessibleRole role,
    std::shared_ptr<FakeAccessibleElement> parent, std::optional<qint64> processId)
    : fakeRole(role), fakeParent(std::move(parent)), fakeProcessId(processId), focus(focus)
{ }

std::optional<AccessibilityError> FakeAccessibleElement::replaceSelectedText(const QString &newText)
{
    // The attempt counts even if it fails, and onWrite can still change the error or the
    // selection, which are read after it.
    ++writes;
    if (onWrite)
        onWrite();
    if (writeError)
        return writeError;
    text.replace(selectionStart, selectionLength, newText);
    // The caret ends behind the new text: "hello" over 3 characters at 2 leaves an empty selection
    // at 7.
    selectionStart += newText.size();
    selectionLength = 0;
    return std::nullopt;
}

bool FakeAccessibleElement::isFocused() const
{
    if (!fakeProcessId)
        return false;
    const auto focused = focus.byProcess.find(*fakeProcessId);
    return focused != focus.byProcess.end() && focused->second.get() == this;
}

bool FakeAccessibleElement::takeFocus()
{
    ++focusRequests;
    if (!focusable || refusesFocus)
        return false;
    // With a delay, true means only that the request was accepted: the focus moves later.
    focus.focusLater(shared_from_this(), focusDelay);
    return true;
}

std::shared_ptr<AccessibleElement> FakeAccessibilityFocus::focusedElement(qint64 processId)
{
    if (!findsProcessFocus)
        return nullptr;
    const auto focused = byProcess.find(processId);
    return focused == byProcess.end() ? nullptr : focused->second;
}

std::shared_ptr<FakeAccessibleElement> FakeAccessibilityFocus::element(AccessibleRole role,
    std::shared_ptr<FakeAccessibleElement> parent, std::optional<qint64> processId)
{
    if (!processId && parent)
        processId = parent->fakeProcessId;
    auto made = std::make_shared<FakeAccessibleElement>(*this, role, std::move(parent), processId);
    // The parent was moved into the element above, so it is read back from there.
    made->fakeWindow = made->fakeParent ? made->fakeParent->fakeWindow : nullptr;
    return made;
}

void FakeAccessibilityFocus::focus(const std::shared_ptr<FakeAccessibleElement> &element)
{
    if (element->fakeProcessId)
        byProcess[*element->fakeProcessId] = element;
    // An element without a process gets only the system focus, so its isFocused() stays false.
    systemFocused = element;
}

void FakeAccessibilityFocus::focusLater(
    std::shared_ptr<FakeAccessibleElement> element, std::chrono::nanoseconds delay)
{
    if (delay <= std::chrono::nanoseconds::zero()) {
        focus(element);
        return;
    }
    pendingFocus = clock.wakeAfter(delay, [this, element = std::move(element)] { focus(element); });
}

} // namespace Quillo
