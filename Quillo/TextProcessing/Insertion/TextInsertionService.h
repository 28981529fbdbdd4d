#pragma once

#include "Platform/AccessibleElement.h"
#include "Support/Clock.h"
#include "Support/Result.h"
#include "TextProcessing/Insertion/TextInsertion.h"

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <stop_token>

namespace Quillo {

class AccessibilityFocus;
class AccessibilityPermission;
class KeyEventPosting;
class Pasteboard;
class PasteboardSession;
class Workspace;

// Captures the focused text field of the application in front when a dictation starts, and
// later delivers the dictation's text there: by an accessibility write into the field's
// selection, or by pasting it with the paste keys and putting the pasteboard back afterwards.
// Web pages are always pasted into; other fields are pasted into when they take no
// accessibility write. Keeps no state between calls. Main thread only.
class TextInsertionService final : public TextInserting
{
public:
    // What the service works through; all required.
    struct Desktop
    {
        std::shared_ptr<AccessibilityPermission> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<AccessibilityFocus> focus;
        std::shared_ptr<Pasteboard> pasteboard;
        std::shared_ptr<KeyEventPosting> keyEvents;
        // This program's own process, whose windows are never a target.
        qint64 ownProcessId = 0;
        // The uptime of the log lines and the focus deadline, and every wait.
        Clock *clock = &SystemClock::shared();
    };

    // A target that passed validation, as it is now.
    struct ValidatedTarget
    {
        std::shared_ptr<AccessibleElement> element;
        TextInsertionRoleCategory roleCategory = TextInsertionRoleCategory::other;
        bool isWebContent = false;
    };

    explicit TextInsertionService(Desktop desktop);
    ~TextInsertionService() override;

    Result<TextInsertionContext, TextInsertionError> captureTarget() override;
    QCoro::Task<std::optional<TextInsertionError>> insertText(QString text,
        std::shared_ptr<const TextInsertionTarget> target, std::stop_token token) override;

    // Whether the target is still the focused application's field it was at capture: same
    // process, same launch, same window, still editable with the same role. Fails with
    // `accessibilityRequired` or `targetChanged`, never saying which check failed.
    Result<ValidatedTarget, TextInsertionError> validateTarget(const TextInsertionTarget &target);
    // Whether `element` is the editable element that has the focus in process `processId`.
    bool isFocusedTarget(const AccessibleElement &element, qint64 processId);
    // Focuses `element` unless it already has the focus, waiting up to 600 ms for the focus to
    // arrive; a stop request does not end the wait early. Whether it ended up focused.
    QCoro::Task<bool> ensureFocus(std::shared_ptr<AccessibleElement> element, qint64 processId);
    // Presses the paste keys (with Shift for a terminal), 10 ms apart; V is pressed only while
    // the pasteboard still holds `session`'s item, and the modifiers always come up again.
    // Whether the whole sequence was posted.
    QCoro::Task<Result<bool, Cancellation>> postPasteKeystroke(
        const PasteboardSession &session, bool terminal, std::stop_token token);

    // The element tests, each over the element and a bounded number of its ancestors.
    // Secure: a password field, or inside one at most six levels up.
    static bool isSecureElement(const AccessibleElement &element);
    // Not secure, and takes text into its selection or is a text field, text area or combo box.
    static bool isEditableElement(const AccessibleElement &element);
    // The first editable element among `focused` and up to six of its ancestors.
    static std::shared_ptr<AccessibleElement> findEditableElement(
        std::shared_ptr<AccessibleElement> focused);
    static TextInsertionRoleCategory roleCategory(const AccessibleElement &element);
    // Inside a web page: a web area among the element and up to 32 of its ancestors.
    static bool isWebContent(const AccessibleElement &element);

private:
    enum class AccessibilityWrite { usePaste, delivered, cancelled, unconfirmed };

    std::shared_ptr<AccessibleElement> focusedElement(qint64 processId);
    AccessibilityWrite insertViaAccessibility(const QString &text, AccessibleElement &element,
        TextInsertionRoleCategory role, std::chrono::nanoseconds start,
        const std::stop_token &token);
    QCoro::Task<std::optional<Failure<TextInsertionError>>> insertViaPaste(
        QString text, std::shared_ptr<const TextInsertionTarget> target, std::stop_token token);
    void logAttempt(TextInsertionRoleCategory role, bool targetMatched, QStringView strategy,
        QStringView outcome, std::chrono::nanoseconds start) const;
    void logAccessibilityWrite(TextInsertionRoleCategory role, bool targetMatched,
        QStringView outcome, std::optional<AccessibilityError> error) const;

    Desktop desktop;
};

} // namespace Quillo
