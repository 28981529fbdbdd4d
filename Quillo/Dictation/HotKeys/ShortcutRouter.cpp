/*
 * Decides from a stream of key events when a shortcut is provisional, pressed, released or
 * cancelled, and whether the event is to be swallowed. `route` deals with Escape first, then
 * updates its record of Fn and the held keys, and then picks a stage: the release rule while a
 * shortcut is active, the unlock check while locked, otherwise the held-back Fn press and
 * matching. `tick` promotes a held-back press when no key event arrives in time. Both compare
 * `now` with the stored press time, so their callers must use the same clock.
 */
#include "Dictation/HotKeys/ShortcutRouter.h"

#include <algorithm>

namespace Quillo {

namespace {

using Kind = RoutedShortcutEvent::Kind;

constexpr ShortcutModifiers sideBits = ShortcutModifiers::leftShift | ShortcutModifiers::rightShift;

bool namesSide(const GlobalShortcut &shortcut)
{
    return !(shortcut.modifiers & sideBits).isEmpty();
}

// A shortcut that names no Shift side takes either Shift key.
ShortcutModifiers comparable(const GlobalShortcut &shortcut, ShortcutModifiers modifiers)
{
    return namesSide(shortcut) ? modifiers : modifiers & ~sideBits;
}

// Apart from Fn alone, this is the one form without a key code that can fire. The comparison is
// exact, so a shortcut naming both Shift sides, or neither, does not count.
bool isFunctionWithOneShift(const GlobalShortcut &shortcut)
{
    const ShortcutModifiers functionShift = ShortcutModifiers::function | ShortcutModifiers::shift;
    return !shortcut.keyCode
        && (shortcut.modifiers == (functionShift | ShortcutModifiers::leftShift)
            || shortcut.modifiers == (functionShift | ShortcutModifiers::rightShift));
}

} // namespace

// Members are initialised in declaration order: the assignments are read from the stored
// `m_shortcuts`, since the parameter has been moved from by then.
ShortcutRouter::ShortcutRouter(ActionShortcuts shortcuts, bool askAnythingEnabled)
    : m_shortcuts(std::move(shortcuts))
    , m_askAnythingEnabled(askAnythingEnabled)
    , m_assignments(m_shortcuts.assignments(askAnythingEnabled))
    , m_hasFunctionAloneAssignment(std::any_of(m_assignments.cbegin(), m_assignments.cend(),
          [](const auto &assignment) { return assignment.second.isFunctionAlone(); }))
{ }

// Without this, a key whose up event was not routed would stay in `m_heldKeys`, blocking both Fn
// alone and the unlock.
void ShortcutRouter::reset()
{
    m_function = HotKeyEventInterpreter();
    m_functionDown = false;
    m_heldKeys.clear();
    m_consumedKeys.clear();
    m_pending.reset();
    m_active.reset();
    m_locked = false;
    m_consumesEvent = false;
}

QList<RoutedShortcutEvent> ShortcutRouter::route(const HotKeyEvent &event, double now)
{
    m_consumesEvent = false;
    const quint16 key = event.keyCode;

    // Escape drops an active press without a released event: the model gets cancel, or
    // provisionalCancelled if Fn was still held back. The lock is set even when no shortcut was in
    // progress. A repeat sends nothing, and Escape itself is not swallowed.
    if (event.kind == HotKeyEvent::Kind::keyDown && key == HotKeyEvent::escapeKeyCode) {
        const bool hadPending = m_pending.has_value();
        m_pending.reset();
        m_active.reset();
        m_locked = true;
        if (event.isRepeat)
            return {};
        return {{hadPending ? Kind::provisionalCancelled : Kind::cancel, ShortcutAction::dictation,
            now}};
    }

    FunctionChange change = FunctionChange::none;
    const auto followFunction = [&] {
        const std::optional<HotKeyAction> action = m_function.interpret(event, now);
        if (action == HotKeyAction::shortcutReleased) {
            m_functionDown = false;
            change = FunctionChange::released;
        } else if (action == HotKeyAction::shortcutPressed) {
            m_functionDown = true;
            change = FunctionChange::pressed;
        }
        if (m_hasFunctionAloneAssignment)
            m_consumesEvent = true;
    };
    switch (event.kind) {
    case HotKeyEvent::Kind::keyDown:
        if (key != HotKeyEvent::globeKeyCode) {
            m_heldKeys.insert(key);
            // The key fired a shortcut earlier, so its repeats are swallowed until its key up,
            // even once the shortcut is released.
            if (m_consumedKeys.contains(key))
                m_consumesEvent = true;
        } else if (event.isRepeat) {
            if (m_hasFunctionAloneAssignment
                || (m_active && m_active->shortcut.modifiers.contains(ShortcutModifiers::function)))
                m_consumesEvent = true;
            return {};
        } else {
            followFunction();
        }
        break;
    case HotKeyEvent::Kind::keyUp:
        if (key == HotKeyEvent::globeKeyCode) {
            followFunction();
        } else {
            m_heldKeys.remove(key);
            if (m_consumedKeys.remove(key))
                m_consumesEvent = true;
        }
        break;
    case HotKeyEvent::Kind::flagsChanged:
        if (key == HotKeyEvent::functionKeyCode)
            followFunction();
        break;
    }

    // The event's own Fn flag cannot be trusted: Fn may have arrived through the Globe key.
    ShortcutModifiers modifiers = event.modifiers & ~ShortcutModifiers::function;
    if (m_functionDown)
        modifiers |= ShortcutModifiers::function;

    if (m_active)
        return applyReleaseRule(event, change, modifiers, now);
    if (m_locked) {
        unlockWhenAllUp(modifiers);
        return {};
    }
    if (m_pending) {
        if (change == FunctionChange::released) {
            // A tap: Fn down at 10.0 and up at 10.2 gives pressed at 10.0 and released at 10.2.
            // This comes before the delay check, so an up at 10.7 with no `tick` in between still
            // yields both events instead of a press left active.
            const Pending tap = *m_pending;
            m_pending.reset();
            return {{Kind::pressed, tap.action, tap.timestamp}, {Kind::released, tap.action, now}};
        }
        // Once the delay is over, Fn alone wins over a longer combination: with Fn down at 10.0, a
        // key down at 10.6 promotes the press and is not matched.
        if (now >= m_pending->timestamp + pendingDelay)
            return promote();
    }
    return match(event, change, modifiers, now);
}

QList<RoutedShortcutEvent> ShortcutRouter::tick(double now)
{
    if (m_pending && now >= m_pending->timestamp + pendingDelay)
        return promote();
    return {};
}

QList<RoutedShortcutEvent> ShortcutRouter::match(
    const HotKeyEvent &event, FunctionChange change, ShortcutModifiers modifiers, double now)
{
    for (const auto &[action, shortcut] : std::as_const(m_assignments)) {
        // Equality, not containment: one extra modifier held down keeps the shortcut from firing.
        if (shortcut.isFunctionAlone() || shortcut.modifiers != comparable(shortcut, modifiers))
            continue;
        // A key shortcut fires on the first key down, not on repeats. Fn with one Shift fires in
        // either order: Shift last arrives as a flags change, Fn last as a pressed change, which
        // also covers the Globe key.
        const bool keyMatches = shortcut.keyCode ? event.kind == HotKeyEvent::Kind::keyDown
                && !event.isRepeat && event.keyCode == *shortcut.keyCode
                                                 : isFunctionWithOneShift(shortcut)
                && (change == FunctionChange::pressed
                    || event.kind == HotKeyEvent::Kind::flagsChanged);
        if (!keyMatches)
            continue;
        // A held-back Fn press is taken over without provisionalCancelled: its provisionalBegan is
        // followed directly by this pressed event, timed at `now` and not at Fn down.
        m_pending.reset();
        m_active = Active {action, shortcut};
        if (shortcut.keyCode)
            m_consumedKeys.insert(*shortcut.keyCode);
        m_locked = true;
        m_consumesEvent = true;
        return {{Kind::pressed, action, now}};
    }

    if (m_pending) {
        // Another key going down or a further modifier ends the held-back press; a key up alone
        // does not.
        const bool interferes = (event.kind == HotKeyEvent::Kind::keyDown
                                    && event.keyCode != HotKeyEvent::globeKeyCode)
            || modifiers != ShortcutModifiers::function;
        if (!interferes)
            return {};
        const ShortcutAction action = m_pending->action;
        m_pending.reset();
        m_locked = true;
        return {{Kind::provisionalCancelled, action, now}};
    }
    return fireFunctionAlone(change, modifiers, now);
}

QList<RoutedShortcutEvent> ShortcutRouter::fireFunctionAlone(
    FunctionChange change, ShortcutModifiers modifiers, double now)
{
    if (change != FunctionChange::pressed || modifiers != ShortcutModifiers::function
        || !m_heldKeys.isEmpty())
        return {};
    const auto first = std::find_if(m_assignments.cbegin(), m_assignments.cend(),
        [](const auto &assignment) { return assignment.second.isFunctionAlone(); });
    if (first == m_assignments.cend())
        return {};
    const auto &[action, shortcut] = *first;

    // With dictation on Fn and translation on Fn plus left Shift, Fn down is only provisional; if
    // nothing else used Fn, it would be pressed at once. A second assignment of Fn alone counts as
    // another use too.
    bool otherUsesFunction = false;
    for (auto it = m_assignments.cbegin(); it != m_assignments.cend(); ++it) {
        if (it != first && it->second.modifiers.contains(ShortcutModifiers::function))
            otherUsesFunction = true;
    }
    if (otherUsesFunction) {
        m_pending = Pending {action, now};
        return {{Kind::provisionalBegan, action, now}};
    }
    m_active = Active {action, shortcut};
    m_locked = true;
    m_consumesEvent = true;
    return {{Kind::pressed, action, now}};
}

QList<RoutedShortcutEvent> ShortcutRouter::applyReleaseRule(
    const HotKeyEvent &event, FunctionChange change, ShortcutModifiers modifiers, double now)
{
    const GlobalShortcut &shortcut = m_active->shortcut;
    // Containment here, unlike in matching: extra modifiers pressed meanwhile do not end the
    // shortcut.
    const bool modifiersHeld = comparable(shortcut, modifiers).contains(shortcut.modifiers);
    const bool ownKey = shortcut.keyCode && event.keyCode == *shortcut.keyCode;

    bool release = false;
    if (ownKey && event.kind == HotKeyEvent::Kind::keyUp) {
        release = true;
    } else if (ownKey && event.kind == HotKeyEvent::Kind::keyDown) {
        m_consumesEvent = true;
        release = !modifiersHeld;
    } else if (shortcut.isFunctionAlone()) {
        release = change == FunctionChange::released;
    } else {
        release = !modifiersHeld;
    }
    if (!release)
        return {};

    const ShortcutAction action = m_active->action;
    m_active.reset();
    m_consumesEvent = true;
    // If the shortcut's key goes up while Fn is still down, the lock stays; the later Fn up lifts
    // it through `route`.
    unlockWhenAllUp(modifiers);
    return {{Kind::released, action, now}};
}

// `m_pending` must be set; both callers check it. The press goes on as Fn alone, so the release
// rule then waits for Fn to go up.
QList<RoutedShortcutEvent> ShortcutRouter::promote()
{
    const Pending held = *m_pending;
    m_pending.reset();
    m_active = Active {held.action, GlobalShortcut::functionAlone()};
    m_locked = true;
    // The press counts from the moment Fn went down.
    return {{Kind::pressed, held.action, held.timestamp}};
}

void ShortcutRouter::unlockWhenAllUp(ShortcutModifiers modifiers)
{
    if (modifiers.isEmpty() && m_heldKeys.isEmpty())
        m_locked = false;
}

} // namespace Quillo
