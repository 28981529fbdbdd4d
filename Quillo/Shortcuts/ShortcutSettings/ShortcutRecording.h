#pragma once

#include "Dictation/HotKeys/HotKeyEventInterpreter.h"
#include "Shortcuts/GlobalShortcut.h"
#include "Shortcuts/HotKeyEvent.h"

#include <QString>

#include <optional>

namespace Quillo {

// What the shortcut recorder makes of the keys pressed while it records, one key event at a
// time. It accepts a key with at least one of Command, Option, Control or Fn, and the
// modifier-only shortcuts Fn alone, Fn + Left Shift and Fn + Right Shift once every modifier is
// released. Fn is followed through both of its sources, as the global shortcuts follow it.
class ShortcutRecording
{
public:
    struct Step
    {
        enum class Kind {
            // Nothing to tell yet.
            none,
            // A usable shortcut, for the recorder's owner to take or refuse.
            offer,
            // Refused with the message `messageKey`; recording goes on.
            reject,
            // Escape: recording ends without a shortcut.
            cancel,
        };

        Kind kind = Kind::none;
        GlobalShortcut shortcut;
        QString messageKey;

        bool operator==(const Step &) const = default;
    };

    ShortcutRecording();

    // `event` as the desktop reports it, with the modifiers held after it; `now` in seconds of
    // system uptime; `characters` what the key types without modifiers, when it types something.
    Step handle(const HotKeyEvent &event, double now, const QString &characters = {});

private:
    Step handleModifiers(ShortcutModifiers modifiers);

    HotKeyEventInterpreter function;
    bool functionDown = false;
    // A modifier-only shortcut waiting for every modifier to be released.
    std::optional<GlobalShortcut> candidate;
    // The modifiers pressed since the last full release can no longer make one.
    bool disqualified = false;
};

// The label a recorded key keeps: the keyboard's name for a key that types nothing readable
// (Return, Tab, Space, the function and arrow keys, …) and for the keypad's keys ("Num 1"), else
// the key's characters in capitals, else "Key " and its code.
QString shortcutKeyLabel(quint16 keyCode, const QString &characters);

} // namespace Quillo
