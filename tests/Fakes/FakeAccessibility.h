#pragma once

#include "Platform/AccessibilityFocus.h"
#include "Platform/AccessibleElement.h"
#include "Support/Clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Quillo {

class FakeAccessibilityFocus;

// An element of an in-memory accessibility tree that behaves like a text input: a write
// replaces its selection and puts the caret after the new text; taking the focus makes it the
// focused element of its process (after `focusDelay`, when one is set).
class FakeAccessibleElement final
    : public AccessibleElement
    , public std::enable_shared_from_this<FakeAccessibleElement>
{
public:
    FakeAccessibleElement(FakeAccessibilityFocus &focus, AccessibleRole role,
        std::shared_ptr<FakeAccessibleElement> parent, std::optional<qint64> processId);

    AccessibleRole role() const override { return fakeRole; }
    std::shared_ptr<AccessibleElement> parent() const override { return fakeParent; }
    std::shared_ptr<AccessibleElement> window() const override { return fakeWindow; }
    std::optional<qint64> processId() const override { return fakeProcessId; }
    bool isSameElement(const AccessibleElement &other) const override { return &other == this; }
    Result<bool, AccessibilityError> isTextSettable() const override { return settable; }
    std::optional<AccessibilityError> replaceSelectedText(const QString &text) override;
    bool isFocused() const override;
    bool canTakeFocus() const override { return focusable; }
    bool takeFocus() override;

    AccessibleRole fakeRole;
    std::shared_ptr<FakeAccessibleElement> fakeParent;
    std::shared_ptr<FakeAccessibleElement> fakeWindow;
    std::optional<qint64> fakeProcessId;
    Result<bool, AccessibilityError> settable = false;
    // The answer to a write; a write that fails changes nothing.
    std::optional<AccessibilityError> writeError;
    // Runs inside every write, before it changes the text.
    std::function<void()> onWrite;
    bool focusable = true;
    bool refusesFocus = false;
    std::chrono::nanoseconds focusDelay {0};

    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
    int writes = 0;
    int focusRequests = 0;

private:
    FakeAccessibilityFocus &focus;
};

// The focus of an in-memory desktop: one focused element per process, and the process in
// front. Makes the elements of its tree.
class FakeAccessibilityFocus final : public AccessibilityFocus
{
public:
    explicit FakeAccessibilityFocus(Clock &clock) : clock(clock) { }

    std::shared_ptr<AccessibleElement> focusedElement(qint64 processId) override;
    std::shared_ptr<AccessibleElement> systemFocusedElement() override { return systemFocused; }

    std::shared_ptr<FakeAccessibleElement> element(AccessibleRole role,
        std::shared_ptr<FakeAccessibleElement> parent = nullptr,
        std::optional<qint64> processId = std::nullopt);
    // Gives `element` the focus of its process, and the desktop's.
    void focus(const std::shared_ptr<FakeAccessibleElement> &element);
    // Gives it the focus after `delay` on the clock.
    void focusLater(std::shared_ptr<FakeAccessibleElement> element, std::chrono::nanoseconds delay);
    void clear()
    {
        byProcess.clear();
        systemFocused.reset();
    }

    // What systemFocusedElement() answers; focus() sets it too.
    std::shared_ptr<FakeAccessibleElement> systemFocused;
    // Elements whose process focusedElement() does not find, as when the focus was missed.
    bool findsProcessFocus = true;

private:
    friend class FakeAccessibleElement;

    Clock &clock;
    std::map<qint64, std::shared_ptr<FakeAccessibleElement>> byProcess;
    std::unique_ptr<ClockAlarm> pendingFocus;
};

} // namespace Quillo
