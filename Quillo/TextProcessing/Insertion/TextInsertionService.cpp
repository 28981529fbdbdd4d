#include "TextProcessing/Insertion/TextInsertionService.h"

#include "Platform/AccessibilityFocus.h"
#include "Platform/AccessibilityPermission.h"
#include "Platform/KeyEventPosting.h"
#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"
#include "Support/Log.h"
#include "Support/Sleep.h"
#include "TextProcessing/Insertion/PasteboardSession.h"

#include <QList>

#include <utility>

using namespace std::chrono_literals;

namespace Quillo {
namespace {

// Elements examined by the walks up the tree, the start included.
constexpr int secureSearchLength = 7;
constexpr int editableSearchLength = 7;
constexpr int webContentSearchLength = 33;

constexpr auto focusWait = 600ms;
constexpr auto focusPollInterval = 20ms;
constexpr auto keyGap = 10ms;
// Time the target application gets to read the pasteboard after the paste keys.
constexpr auto pasteboardConsumptionWait = 280ms;

TextInsertionRoleCategory categoryOf(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::textField:
        return TextInsertionRoleCategory::textField;
    case AccessibleRole::textArea:
    // A terminal's screen is the text area of its application.
    case AccessibleRole::terminal:
        return TextInsertionRoleCategory::textArea;
    case AccessibleRole::comboBox:
        return TextInsertionRoleCategory::comboBox;
    case AccessibleRole::secureTextField:
    case AccessibleRole::webArea:
    case AccessibleRole::other:
        break;
    }
    return TextInsertionRoleCategory::other;
}

// The editable test without the secure test.
bool takesText(const AccessibleElement &element)
{
    const auto settable = element.isTextSettable();
    if (settable && settable.value())
        return true;
    return categoryOf(element.role()) != TextInsertionRoleCategory::other;
}

} // namespace

TextInsertionService::TextInsertionService(Desktop desktop) : desktop(std::move(desktop)) { }

TextInsertionService::~TextInsertionService() = default;

bool TextInsertionService::isSecureElement(const AccessibleElement &element)
{
    if (element.role() == AccessibleRole::secureTextField)
        return true;
    auto ancestor = element.parent();
    for (int examined = 1; ancestor && examined < secureSearchLength; ++examined) {
        if (ancestor->role() == AccessibleRole::secureTextField)
            return true;
        ancestor = ancestor->parent();
    }
    return false;
}

bool TextInsertionService::isEditableElement(const AccessibleElement &element)
{
    return !isSecureElement(element) && takesText(element);
}

std::shared_ptr<AccessibleElement> TextInsertionService::findEditableElement(
    std::shared_ptr<AccessibleElement> focused)
{
    auto element = std::move(focused);
    for (int examined = 0; element && examined < editableSearchLength; ++examined) {
        if (isEditableElement(*element))
            return element;
        element = element->parent();
    }
    return nullptr;
}

TextInsertionRoleCategory TextInsertionService::roleCategory(const AccessibleElement &element)
{
    return categoryOf(element.role());
}

bool TextInsertionService::isWebContent(const AccessibleElement &element)
{
    if (element.role() == AccessibleRole::webArea)
        return true;
    auto ancestor = element.parent();
    for (int examined = 1; ancestor && examined < webContentSearchLength; ++examined) {
        if (ancestor->role() == AccessibleRole::webArea)
            return true;
        ancestor = ancestor->parent();
    }
    return false;
}

std::shared_ptr<AccessibleElement> TextInsertionService::focusedElement(qint64 processId)
{
    if (auto element = desktop.focus->focusedElement(processId))
        return element;
    return desktop.focus->systemFocusedElement();
}

Result<TextInsertionContext, TextInsertionError> TextInsertionService::captureTarget()
{
    if (!desktop.accessibility->isGranted())
        return TextInsertionError::accessibilityRequired;
    const auto application = desktop.workspace->frontmostApplication();
    if (!application || application->processId == desktop.ownProcessId)
        return TextInsertionContext {};
    const TextInsertionContext untargeted {nullptr, application->localizedName};
    const auto focused = focusedElement(application->processId);
    if (!focused)
        return untargeted;
    // Never a field around it either.
    if (isSecureElement(*focused))
        return TextInsertionContext {nullptr, application->localizedName, true};
    const auto editable = findEditableElement(focused);
    if (!editable)
        return untargeted;
    // The desktop's focus may lie in a window behind the one in front; such a field would
    // never pass the validation before a write.
    if (editable->processId() != application->processId)
        return untargeted;
    const AccessibleRole role = editable->role();
    auto target = std::make_shared<const TextInsertionTarget>(TextInsertionTarget {
        .element = editable,
        .window = editable->window(),
        .processIdentifier = application->processId,
        .applicationLaunchDate = application->launchDate,
        .roleCategory = categoryOf(role),
        .isWebContent = isWebContent(*editable),
        .isTerminal = role == AccessibleRole::terminal,
        .applicationName = application->localizedName,
    });
    return TextInsertionContext {std::move(target), application->localizedName};
}

Result<TextInsertionService::ValidatedTarget, TextInsertionError>
TextInsertionService::validateTarget(const TextInsertionTarget &target)
{
    if (!desktop.accessibility->isGranted())
        return TextInsertionError::accessibilityRequired;
    const auto application = desktop.workspace->frontmostApplication();
    if (!application || application->processId != target.processIdentifier)
        return TextInsertionError::targetChanged;
    // A relaunched application may have been given the same process id.
    if (target.applicationLaunchDate && application->launchDate != target.applicationLaunchDate)
        return TextInsertionError::targetChanged;
    if (!target.element)
        return TextInsertionError::targetChanged;
    const AccessibleElement &element = *target.element;
    const auto processId = element.processId();
    if (!processId || *processId != application->processId)
        return TextInsertionError::targetChanged;
    const auto window = element.window();
    const bool sameWindow = window && target.window ? window->isSameElement(*target.window)
                                                    : !window && !target.window;
    if (!sameWindow)
        return TextInsertionError::targetChanged;
    const TextInsertionRoleCategory category = roleCategory(element);
    if (!isEditableElement(element) || category != target.roleCategory)
        return TextInsertionError::targetChanged;
    return ValidatedTarget {target.element, category, target.isWebContent};
}

bool TextInsertionService::isFocusedTarget(const AccessibleElement &element, qint64 processId)
{
    const auto focused = findEditableElement(focusedElement(processId));
    if (!focused)
        return false;
    const auto focusedProcess = focused->processId();
    return focusedProcess && *focusedProcess == processId && focused->isSameElement(element);
}

QCoro::Task<bool> TextInsertionService::ensureFocus(
    std::shared_ptr<AccessibleElement> element, qint64 processId)
{
    if (isFocusedTarget(*element, processId))
        co_return true;
    if (!element->canTakeFocus() || !element->takeFocus())
        co_return false;
    Clock &clock = *desktop.clock;
    const auto deadline = clock.uptime() + focusWait;
    for (;;) {
        if (isFocusedTarget(*element, processId))
            co_return true;
        if (clock.uptime() >= deadline)
            co_return false;
        // Only the deadline ends the wait.
        co_await sleep(clock, focusPollInterval, std::stop_token {});
    }
}

QCoro::Task<Result<bool, Cancellation>> TextInsertionService::postPasteKeystroke(
    const PasteboardSession &session, bool terminal, std::stop_token token)
{
    if (token.stop_requested())
        co_return Cancellation {};
    KeyEventPosting &keys = *desktop.keyEvents;
    const QList<SyntheticKey> modifiers = terminal
        ? QList {SyntheticKey::control, SyntheticKey::shift}
        : QList {SyntheticKey::control};
    for (const SyntheticKey key : modifiers + QList {SyntheticKey::v}) {
        if (!keys.canPost(key))
            co_return false;
    }
    const auto releaseModifiers = [&] {
        for (auto key = modifiers.crbegin(); key != modifiers.crend(); ++key)
            keys.post(*key, false);
    };
    Clock &clock = *desktop.clock;
    // Once a modifier is down the sequence runs to its end: the gaps ignore stop requests.
    for (const SyntheticKey key : modifiers)
        keys.post(key, true);
    co_await sleep(clock, keyGap, std::stop_token {});
    if (!session.isStillOurs()) {
        releaseModifiers();
        co_return false;
    }
    keys.post(SyntheticKey::v, true);
    co_await sleep(clock, keyGap, std::stop_token {});
    keys.post(SyntheticKey::v, false);
    co_await sleep(clock, keyGap, std::stop_token {});
    releaseModifiers();
    co_return true;
}

TextInsertionService::AccessibilityWrite TextInsertionService::insertViaAccessibility(
    const QString &text, AccessibleElement &element, TextInsertionRoleCategory role,
    std::chrono::nanoseconds start, const std::stop_token &token)
{
    const auto settable = element.isTextSettable();
    if (!settable || !settable.value()) {
        logAccessibilityWrite(
            role, true, u"notApplied", settable ? std::nullopt : std::optional(settable.error()));
        return AccessibilityWrite::usePaste;
    }
    if (token.stop_requested()) {
        logAttempt(role, true, u"ax", u"cancelled", start);
        return AccessibilityWrite::cancelled;
    }
    if (const auto error = element.replaceSelectedText(text)) {
        logAccessibilityWrite(role, true, u"uncertain", error);
        logAttempt(role, true, u"ax", u"uncertain", start);
        return AccessibilityWrite::unconfirmed;
    }
    logAttempt(role, true, u"ax", u"delivered", start);
    return AccessibilityWrite::delivered;
}

QCoro::Task<std::optional<Failure<TextInsertionError>>> TextInsertionService::insertViaPaste(
    QString text, std::shared_ptr<const TextInsertionTarget> target, std::stop_token token)
{
    using Failed = Failure<TextInsertionError>;
    if (token.stop_requested())
        co_return Failed(Cancellation {});
    const auto before = validateTarget(*target);
    if (!before)
        co_return Failed(before.error());
    const auto element = before.value().element;
    if (!co_await ensureFocus(element, target->processIdentifier))
        co_return Failed(TextInsertionError::pasteFailed);

    PasteboardSession session(*desktop.pasteboard, std::move(text));
    if (!session.write())
        co_return Failed(TextInsertionError::pasteFailed);
    // From here on a failure puts the user's pasteboard back, unless someone else wrote to it.
    const auto fail = [&session](Failed failure) -> std::optional<Failed> {
        session.restoreIfStillOurs();
        return failure;
    };
    if (token.stop_requested())
        co_return fail(Cancellation {});
    const auto after = validateTarget(*target);
    if (!after)
        co_return fail(after.error());
    if (!after.value().element->isSameElement(*element))
        co_return fail(TextInsertionError::targetChanged);
    if (!co_await ensureFocus(element, target->processIdentifier))
        co_return fail(TextInsertionError::targetChanged);
    if (!session.isStillOurs())
        co_return fail(TextInsertionError::pasteFailed);
    const auto posted = co_await postPasteKeystroke(session, target->isTerminal, token);
    if (!posted)
        co_return fail(Cancellation {});
    if (!posted.value())
        co_return fail(TextInsertionError::pasteFailed);
    co_await sleep(*desktop.clock, pasteboardConsumptionWait, std::stop_token {});
    session.restoreIfStillOurs();
    co_return std::nullopt;
}

QCoro::Task<std::optional<TextInsertionError>> TextInsertionService::insertText(
    QString text, std::shared_ptr<const TextInsertionTarget> target, std::stop_token token)
{
    if (token.stop_requested())
        co_return std::nullopt;
    if (!desktop.accessibility->isGranted())
        co_return TextInsertionError::accessibilityRequired;
    // White space alone is text to deliver.
    if (text.isEmpty())
        co_return std::nullopt;
    const auto start = desktop.clock->uptime();
    const auto validated = validateTarget(*target);
    if (!validated) {
        logAttempt(target->roleCategory, false, u"none", u"notApplied", start);
        co_return validated.error();
    }
    const TextInsertionRoleCategory role = validated.value().roleCategory;
    if (!validated.value().isWebContent) {
        switch (insertViaAccessibility(text, *validated.value().element, role, start, token)) {
        case AccessibilityWrite::delivered:
        case AccessibilityWrite::cancelled:
            co_return std::nullopt;
        case AccessibilityWrite::unconfirmed:
            co_return TextInsertionError::writeUnconfirmed;
        case AccessibilityWrite::usePaste:
            break;
        }
    }
    const auto pasted = co_await insertViaPaste(std::move(text), target, token);
    if (!pasted) {
        logAttempt(role, true, u"paste", u"delivered", start);
        co_return std::nullopt;
    }
    if (isCancellation(*pasted)) {
        logAttempt(role, true, u"paste", u"cancelled", start);
        co_return std::nullopt;
    }
    const TextInsertionError error = std::get<TextInsertionError>(*pasted);
    logAttempt(role, true, u"paste",
        error == TextInsertionError::writeUnconfirmed ? u"uncertain" : u"notApplied", start);
    co_return error;
}

void TextInsertionService::logAttempt(TextInsertionRoleCategory role, bool targetMatched,
    QStringView strategy, QStringView outcome, std::chrono::nanoseconds start) const
{
    // Whole milliseconds, rounded down.
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(desktop.clock->uptime() - start);
    Log::info(LogCategory::textInsertion,
        LogLine(u"text insertion")
            .field(u"role", role)
            .field(u"target_match", targetMatched ? u"exact" : u"changed")
            .field(u"strategy", strategy)
            .field(u"outcome", outcome)
            .field(u"ax_error", 0)
            .field(u"elapsed_ms", qint64(elapsed.count())));
}

void TextInsertionService::logAccessibilityWrite(TextInsertionRoleCategory role, bool targetMatched,
    QStringView outcome, std::optional<AccessibilityError> error) const
{
    Log::info(LogCategory::textInsertion,
        LogLine(u"text insertion")
            .field(u"role", role)
            .field(u"target_match", targetMatched ? u"exact" : u"changed")
            .field(u"strategy", u"ax")
            .field(u"outcome", outcome)
            .field(u"ax_error", error ? int(*error) : 0));
}

} // namespace Quillo
