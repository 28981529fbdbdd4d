/*
 * Reduces Fn flag changes and Globe key events to a source and a direction, then pairs them into
 * one press and one release per stroke. The source that opens a stroke owns it, and a release from
 * the other source is ignored. The last release is remembered too, so that a late press from the
 * other source opens no second stroke. This state carries over between calls, so events must
 * arrive in order with times from one clock.
 */
#include "Dictation/HotKeys/HotKeyEventInterpreter.h"

#include <utility>

namespace Quillo {

namespace {

// How far apart the two sources may report one stroke.
constexpr double echoWindow = 0.1;

// With times in seconds, a report at 10.05 echoes one at 10.00, and one at 10.20 does not. A time
// earlier than `since` is no echo either.
bool withinEchoWindow(double now, double since)
{
    const double elapsed = now - since;
    return elapsed >= 0 && elapsed <= echoWindow;
}

struct FunctionKeySignal
{
    FunctionKeyEventSource source;
    bool isPress;
};

std::optional<FunctionKeySignal> functionKeySignal(const HotKeyEvent &event)
{
    switch (event.kind) {
    case HotKeyEvent::Kind::keyDown:
    case HotKeyEvent::Kind::keyUp:
        if (event.keyCode != HotKeyEvent::globeKeyCode)
            return std::nullopt;
        return FunctionKeySignal {
            FunctionKeyEventSource::globeKey, event.kind == HotKeyEvent::Kind::keyDown};
    case HotKeyEvent::Kind::flagsChanged:
        if (event.keyCode != HotKeyEvent::functionKeyCode)
            return std::nullopt;
        return FunctionKeySignal {FunctionKeyEventSource::modifierFlags,
            event.modifiers.contains(ShortcutModifiers::function)};
    }
    return std::nullopt;
}

} // namespace

HotKeyEventInterpreter::HotKeyEventInterpreter(GlobalShortcut shortcut)
    : m_shortcut(std::move(shortcut))
{ }

std::optional<HotKeyAction> HotKeyEventInterpreter::interpret(const HotKeyEvent &event, double now)
{
    const std::optional<FunctionKeySignal> signal = functionKeySignal(event);
    if (!signal)
        return std::nullopt;

    if (signal->isPress) {
        // Source and start time are set and cleared together, so the time can be read whenever a
        // source is held.
        if (m_functionKeyEventSource) {
            // The Globe key echoing a press the Fn flag already reported: from now on only the
            // Globe key's release ends it.
            if (*m_functionKeyEventSource == FunctionKeyEventSource::modifierFlags
                && signal->source == FunctionKeyEventSource::globeKey
                && withinEchoWindow(now, *m_functionKeyEventSourceStartedAt))
                m_functionKeyEventSource = FunctionKeyEventSource::globeKey;
            return std::nullopt;
        }
        // The other source reporting a stroke that has just ended.
        if (m_lastFunctionKeyEventSource && *m_lastFunctionKeyEventSource != signal->source
            && withinEchoWindow(now, *m_lastFunctionKeyReleaseAt))
            return std::nullopt;
        if (m_shortcutIsDown)
            return std::nullopt;
        m_functionKeyEventSource = signal->source;
        m_functionKeyEventSourceStartedAt = now;
        m_shortcutIsDown = true;
        return HotKeyAction::shortcutPressed;
    }

    // With no stroke open the source is empty and equals no signal, so a stray release ends here
    // too.
    if (m_functionKeyEventSource != signal->source)
        return std::nullopt;
    m_functionKeyEventSource.reset();
    m_functionKeyEventSourceStartedAt.reset();
    m_lastFunctionKeyEventSource = signal->source;
    m_lastFunctionKeyReleaseAt = now;
    if (!m_shortcutIsDown)
        return std::nullopt;
    m_shortcutIsDown = false;
    return HotKeyAction::shortcutReleased;
}

} // namespace Quillo
