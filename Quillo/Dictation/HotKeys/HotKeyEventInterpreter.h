#pragma once

#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"

#include <optional>

namespace Quillo {

// The two ways one physical Fn/Globe stroke can arrive.
enum class FunctionKeyEventSource {
    // The Fn flag of a flag change of the Fn key.
    modifierFlags,
    // Key presses of the Globe key.
    globeKey,
};

enum class HotKeyAction { shortcutPressed, shortcutReleased };

// Follows one Fn key across both of its sources, so that a stroke reported by both yields exactly
// one press and one release, whichever source reports first.
class HotKeyEventInterpreter
{
public:
    explicit HotKeyEventInterpreter(GlobalShortcut shortcut = GlobalShortcut::functionAlone());

    const GlobalShortcut &shortcut() const { return m_shortcut; }
    bool shortcutIsDown() const { return m_shortcutIsDown; }

    // `now` is seconds of system uptime. Events other than the Globe key and flag changes of the
    // Fn key are ignored.
    std::optional<HotKeyAction> interpret(const HotKeyEvent &event, double now);

private:
    GlobalShortcut m_shortcut;
    bool m_shortcutIsDown = false;
    std::optional<FunctionKeyEventSource> m_functionKeyEventSource;
    std::optional<double> m_functionKeyEventSourceStartedAt;
    std::optional<FunctionKeyEventSource> m_lastFunctionKeyEventSource;
    std::optional<double> m_lastFunctionKeyReleaseAt;
};

} // namespace Quillo
