/*
 * Judges the key events of a recording and answers each with one Step, without touching the
 * interface. handle() separates the Fn key, other modifier changes and ordinary keys. Modifier
 * changes go to handleModifiers(), which keeps a candidate made only of modifiers and offers it
 * once they are all released. `disqualified` blocks such an offer after an ordinary key or an
 * unsuitable modifier, until everything is up. The Fn state is tracked in functionDown and merged
 * into the modifiers of other events.
 */
#include "Shortcuts/ShortcutSettings/ShortcutRecording.h"

#include "Shortcuts/ShortcutKeyNames.h"
#include "Support/Unicode.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Step = ShortcutRecording::Step;

constexpr ShortcutModifiers sideBits = ShortcutModifiers::leftShift | ShortcutModifiers::rightShift;
constexpr ShortcutModifiers heldModifiers = ShortcutModifiers::command | ShortcutModifiers::option
    | ShortcutModifiers::control | ShortcutModifiers::shift | ShortcutModifiers::function;
// Holding one of these rules out a shortcut made only of modifiers; Fn, alone or with one Shift,
// is what can form one.
constexpr ShortcutModifiers keyModifiers
    = ShortcutModifiers::command | ShortcutModifiers::option | ShortcutModifiers::control;

// Keys that type nothing readable, and the keypad's keys, which type what keys of the main block
// type, by their stored key codes: named as the keyboard names them.
constexpr quint16 namedKeys[] = {36, 48, 49, 51, 53, 64, 65, 67, 69, 71, 75, 76, 78, 79, 80, 81, 82,
    83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 96, 97, 98, 99, 100, 101, 103, 105, 106, 107, 109, 110,
    111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};

Step reject(ShortcutValidationResult result)
{
    return {Step::Kind::reject, {}, localizationKey(result)};
}

} // namespace

// Keypad 1 (code 83) becomes "Num 1", while code 18 with the character "1" becomes "1". A key that
// is not in namedKeys and has no visible character falls back to its code.
QString shortcutKeyLabel(quint16 keyCode, const QString &characters)
{
    if (std::find(std::begin(namedKeys), std::end(namedKeys), keyCode) != std::end(namedKeys))
        return keyName(keyCode);
    const QString trimmed = Unicode::trimmed(characters);
    if (!trimmed.isEmpty())
        return QLocale().toUpper(trimmed);
    return u"Key "_s + QString::number(keyCode);
}

ShortcutRecording::ShortcutRecording() : function(GlobalShortcut::functionAlone()) { }

Step ShortcutRecording::handle(const HotKeyEvent &event, double now, const QString &characters)
{
    using Kind = HotKeyEvent::Kind;
    const bool isFunctionKey = event.keyCode == HotKeyEvent::globeKeyCode
        || (event.kind == Kind::flagsChanged && event.keyCode == HotKeyEvent::functionKeyCode);
    if (isFunctionKey) {
        if (event.kind == Kind::keyDown && event.isRepeat)
            return {};
        // Rebuilt so that interpret() sees no modifier but Fn: a press carries it, a release does
        // not, and a flag change follows the event. A Shift held at the same time is left out here
        // but kept in the modifiers passed on below.
        HotKeyEvent seen {event.kind, event.keyCode, {}, false};
        if (event.kind == Kind::keyDown
            || (event.kind == Kind::flagsChanged
                && event.modifiers.contains(ShortcutModifiers::function)))
            seen.modifiers = ShortcutModifiers::function;
        // Without an action, functionDown keeps its earlier value.
        if (const auto action = function.interpret(seen, now))
            functionDown = *action == HotKeyAction::shortcutPressed;
        ShortcutModifiers modifiers = event.modifiers & ~ShortcutModifiers::function;
        if (functionDown)
            modifiers |= ShortcutModifiers::function;
        return handleModifiers(modifiers);
    }
    if (event.kind == Kind::flagsChanged)
        return handleModifiers(
            functionDown ? event.modifiers | ShortcutModifiers::function : event.modifiers);
    if (event.kind == Kind::keyUp || event.isRepeat)
        return {};
    if (event.keyCode == HotKeyEvent::escapeKeyCode)
        return {Step::Kind::cancel, {}, {}};

    // Set before validation, so a refused key also prevents a modifier-only offer when the
    // modifiers are released.
    disqualified = true;
    ShortcutModifiers modifiers = event.modifiers;
    if (functionDown)
        modifiers |= ShortcutModifiers::function;
    const GlobalShortcut shortcut {
        event.keyCode, modifiers, shortcutKeyLabel(event.keyCode, characters)};
    const ShortcutValidationResult validation = shortcut.validation();
    if (validation != ShortcutValidationResult::valid)
        return reject(validation);
    return {Step::Kind::offer, shortcut, {}};
}

Step ShortcutRecording::handleModifiers(ShortcutModifiers modifiers)
{
    if ((modifiers & heldModifiers).isEmpty()) {
        // Every modifier is up: a pending modifier-only shortcut is complete.
        const std::optional<GlobalShortcut> complete
            = disqualified ? std::nullopt : std::exchange(candidate, std::nullopt);
        // Both are cleared whatever the outcome, so the next press starts a new combination.
        candidate.reset();
        disqualified = false;
        if (complete)
            return {Step::Kind::offer, *complete, {}};
        // Pressing and releasing Command alone, or Shift alone, ends here because neither leaves a
        // candidate.
        return reject(ShortcutValidationResult::modifierOnly);
    }
    if (!(modifiers & keyModifiers).isEmpty()) {
        disqualified = true;
        candidate.reset();
        return {};
    }
    if (disqualified)
        return {};
    const ShortcutModifiers sides = modifiers & sideBits;
    // With both Shift keys down there is no single side to store, so the combination is dropped
    // until all modifiers are up.
    if (sides == sideBits) {
        disqualified = true;
        candidate.reset();
    } else if (modifiers == ShortcutModifiers::function) {
        // An existing candidate is kept: after Fn and left Shift, releasing Shift first leaves Fn
        // alone held, and releasing Fn then still offers Fn with left Shift.
        if (!candidate)
            candidate = GlobalShortcut::functionAlone();
    } else if (modifiers.contains(ShortcutModifiers::function | ShortcutModifiers::shift)
        && !sides.isEmpty()) {
        // The modifiers still contain the side bit, so the shortcut stores which Shift was held.
        candidate = GlobalShortcut {std::nullopt, modifiers, std::nullopt};
    }
    return {};
}

} // namespace Quillo
