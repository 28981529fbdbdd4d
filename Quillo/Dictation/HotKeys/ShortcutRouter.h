#pragma once

#include "Dictation/HotKeys/HotKeyEventInterpreter.h"
#include "Dictation/HotKeys/RoutedShortcutEvent.h"
#include "Shortcuts/ActionShortcuts.h"
#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"
#include "Shortcuts/ShortcutAction.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace Quillo {

// Turns the keyboard events of the global event tap into shortcut events for the model, and
// says which events the tap swallows. Pure logic: it reads no clock; every call is given the
// current system uptime in seconds. Owned and called by one thread.
//
// Fn alone is held back for up to `pendingDelay` while another shortcut also uses Fn, so that
// the longer combination can still be completed; a provisional event lets the model prepare the
// recording meanwhile. Once a shortcut fired or was cancelled, nothing fires again until every
// key and modifier is up.
class ShortcutRouter
{
public:
    static constexpr double pendingDelay = 0.5;

    // A Fn-alone press held back.
    struct Pending
    {
        ShortcutAction action;
        double timestamp;

        bool operator==(const Pending &) const = default;
    };

    ShortcutRouter(ActionShortcuts shortcuts, bool askAnythingEnabled);

    const ActionShortcuts &shortcuts() const { return m_shortcuts; }
    bool askAnythingEnabled() const { return m_askAnythingEnabled; }
    // When present, `tick` must be called once `pendingDelay` after its timestamp has passed.
    const std::optional<Pending> &pending() const { return m_pending; }
    // Whether the event last given to `route` belongs to a shortcut and is to be swallowed.
    bool consumesEvent() const { return m_consumesEvent; }

    QList<RoutedShortcutEvent> route(const HotKeyEvent &event, double now);
    // Promotes a held-back Fn press whose time is up.
    QList<RoutedShortcutEvent> tick(double now);
    // Forgets every key and press; keeps the shortcuts.
    void reset();

private:
    struct Active
    {
        ShortcutAction action;
        GlobalShortcut shortcut;
    };
    enum class FunctionChange { none, pressed, released };

    QList<RoutedShortcutEvent> match(
        const HotKeyEvent &event, FunctionChange change, ShortcutModifiers modifiers, double now);
    QList<RoutedShortcutEvent> fireFunctionAlone(
        FunctionChange change, ShortcutModifiers modifiers, double now);
    QList<RoutedShortcutEvent> applyReleaseRule(
        const HotKeyEvent &event, FunctionChange change, ShortcutModifiers modifiers, double now);
    QList<RoutedShortcutEvent> promote();
    void unlockWhenAllUp(ShortcutModifiers modifiers);

    ActionShortcuts m_shortcuts;
    bool m_askAnythingEnabled;
    // In matching order: dictation, translation, then Ask when enabled.
    QList<std::pair<ShortcutAction, GlobalShortcut>> m_assignments;
    bool m_hasFunctionAloneAssignment;

    HotKeyEventInterpreter m_function;
    bool m_functionDown = false;
    QSet<quint16> m_heldKeys;
    QSet<quint16> m_consumedKeys;
    std::optional<Pending> m_pending;
    std::optional<Active> m_active;
    bool m_locked = false;
    bool m_consumesEvent = false;
};

} // namespace Quillo
