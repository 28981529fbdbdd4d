/*
 * Describes, validates, compares and stores a single shortcut made of an optional key code and a
 * byte of modifier bits. The left and right bits only refine shift, so validation refuses them
 * without it and conflicts masks them out before comparing. Parsing checks types and ranges but
 * not meaning: a shortcut read from JSON can still fail validation. The label affects display and
 * plain equality, but neither validation nor conflicts.
 */
#include "Shortcuts/GlobalShortcut.h"

#include "Localization/L10n.h"
#include "Shortcuts/ShortcutKeyNames.h"
#include "Support/Json.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Combined value 0x60. Passing it to contains asks for both sides at once, whereas hasSideBit asks
// for at least one.
constexpr ShortcutModifiers sideBits = ShortcutModifiers::leftShift | ShortcutModifiers::rightShift;
constexpr ShortcutModifiers invalidBit {0x80};
constexpr quint16 escapeKeyCode = 53;
// Right Command through Fn: a modifier key cannot be the key of a shortcut.
constexpr quint16 firstModifierKeyCode = 54;
constexpr quint16 lastModifierKeyCode = 63;
constexpr quint16 firstUnknownKeyCode = 128;

bool hasSideBit(ShortcutModifiers modifiers)
{
    return !(modifiers & sideBits).isEmpty();
}

} // namespace

QString localizationKey(ShortcutValidationResult result)
{
    switch (result) {
    case ShortcutValidationResult::modifierRequired:
        return u"settings.shortcut.error.modifier_required"_s;
    case ShortcutValidationResult::escapeReserved:
        return u"settings.shortcut.error.escape_reserved"_s;
    case ShortcutValidationResult::modifierOnly:
        return u"settings.shortcut.error.modifier_only"_s;
    case ShortcutValidationResult::duplicate:
        return u"settings.shortcut.error.duplicate"_s;
    case ShortcutValidationResult::valid:
        break;
    }
    // Only valid gets here from the switch, and it has no message.
    return {};
}

QStringList GlobalShortcut::displayComponents() const
{
    // Ctrl and Shift as the interface language's keyboards print them (Strg, Umschalt).
    QStringList names;
    if (modifiers.contains(ShortcutModifiers::function))
        names.append(L10n::string(u"shortcuts.key.right_ctrl"));
    if (modifiers.contains(ShortcutModifiers::control))
        names.append(L10n::string(u"shortcuts.key.ctrl"));
    if (modifiers.contains(ShortcutModifiers::option))
        names.append(u"Alt"_s);
    // The side is looked at only when shift itself is set, so a side bit on its own adds no name.
    if (modifiers.contains(ShortcutModifiers::shift)) {
        if (modifiers.contains(ShortcutModifiers::leftShift))
            names.append(L10n::string(u"shortcuts.key.left_shift"));
        else if (modifiers.contains(ShortcutModifiers::rightShift))
            names.append(L10n::string(u"shortcuts.key.right_shift"));
        else
            names.append(L10n::string(u"shortcuts.key.shift"));
    }
    if (modifiers.contains(ShortcutModifiers::command))
        names.append(u"Super"_s);
    // A key whose printed word differs between keyboards goes by the interface language's word,
    // whatever language its label was recorded in.
    if (keyCode) {
        // The recorded label is used only if it is non-empty and the key has no localized name;
        // otherwise the name comes from the key code.
        const bool useLabel = keyLabel && !keyLabel->isEmpty() && !hasLocalizedKeyName(*keyCode);
        names.append(useLabel ? *keyLabel : keyName(*keyCode));
    }
    return names;
}

GlobalShortcut GlobalShortcut::functionAlone()
{
    return GlobalShortcut {std::nullopt, ShortcutModifiers::function, std::nullopt};
}

bool GlobalShortcut::isFunctionAlone() const
{
    // The modifiers must match exactly, so Fn with a shift is not Fn alone. The label is ignored.
    return !keyCode && modifiers == ShortcutModifiers::function;
}

QString GlobalShortcut::displayText() const
{
    return displayComponents().join(u'+');
}

// The checks run from the modifier bits to the key, and the first failure decides the result.
// Later steps rely on the side bits having been checked.
ShortcutValidationResult GlobalShortcut::validation() const
{
    if (modifiers.contains(invalidBit))
        return ShortcutValidationResult::modifierOnly;
    // Refuses a side without shift, such as 0x20, and both sides together, such as 0x78.
    if ((hasSideBit(modifiers) && !modifiers.contains(ShortcutModifiers::shift))
        || modifiers.contains(sideBits))
        return ShortcutValidationResult::modifierOnly;

    // Without a key, only 0x10 (Fn), 0x38 (Fn, shift, left) and 0x58 (Fn, shift, right) pass. Fn
    // with shift but no side, 0x18, is refused.
    if (!keyCode) {
        const ShortcutModifiers withoutSides = modifiers & ~sideBits;
        const bool fnAlone = modifiers == ShortcutModifiers::function;
        // Both side bits were refused above, so a side bit here is exactly one.
        const bool fnWithOneShift
            = withoutSides == (ShortcutModifiers::function | ShortcutModifiers::shift)
            && hasSideBit(modifiers);
        return fnAlone || fnWithOneShift ? ShortcutValidationResult::valid
                                         : ShortcutValidationResult::modifierOnly;
    }

    // Tested before the required modifiers, so Escape is refused with this result whatever is held
    // with it.
    if (*keyCode == escapeKeyCode)
        return ShortcutValidationResult::escapeReserved;
    if ((*keyCode >= firstModifierKeyCode && *keyCode <= lastModifierKeyCode)
        || *keyCode >= firstUnknownKeyCode)
        return ShortcutValidationResult::modifierOnly;

    // Shift is left out of this mask, 0x17, so a key with shift alone gives modifierRequired.
    const ShortcutModifiers required = ShortcutModifiers::command | ShortcutModifiers::option
        | ShortcutModifiers::control | ShortcutModifiers::function;
    if ((modifiers & required).isEmpty())
        return ShortcutValidationResult::modifierRequired;
    return ShortcutValidationResult::valid;
}

bool GlobalShortcut::conflicts(const GlobalShortcut &other) const
{
    // Two missing key codes compare equal, so shortcuts made only of modifiers are compared with
    // each other too.
    if (keyCode != other.keyCode)
        return false;
    if ((modifiers & ~sideBits) != (other.modifiers & ~sideBits))
        return false;
    // A shortcut with no side matches either side: 0x18 conflicts with 0x38. Two that both name a
    // side conflict only if it is the same one, so 0x38 and 0x58 can coexist.
    return !hasSideBit(modifiers) || !hasSideBit(other.modifiers) || modifiers == other.modifiers;
}

nlohmann::ordered_json GlobalShortcut::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Tests presence rather than value, so key code 0 is written like any other.
    if (keyCode)
        json["keyCode"] = *keyCode;
    json["modifiers"] = modifiers.rawValue;
    if (keyLabel)
        json["keyLabel"] = keyLabel->toStdString();
    return json;
}

std::optional<GlobalShortcut> GlobalShortcut::fromJson(const nlohmann::json &json)
{
    const std::optional<std::int64_t> modifiers = Json::requiredInteger(json, "modifiers");
    // Checked before the value is narrowed to a byte; 256 would otherwise turn into 0 and read as
    // no modifiers.
    if (!modifiers || *modifiers < 0 || *modifiers > std::numeric_limits<quint8>::max())
        return std::nullopt;

    const Json::OptionalMember<std::int64_t> keyCode = Json::optionalInteger(json, "keyCode");
    // A wrong type is an error, while an absent value is allowed. The range check keeps 65536 from
    // wrapping to key code 0 in the conversion below.
    if (keyCode.wrongType
        || (keyCode.value
            && (*keyCode.value < 0 || *keyCode.value > std::numeric_limits<quint16>::max())))
        return std::nullopt;

    const Json::OptionalMember<QString> keyLabel = Json::optionalString(json, "keyLabel");
    if (keyLabel.wrongType)
        return std::nullopt;

    GlobalShortcut shortcut;
    if (keyCode.value)
        shortcut.keyCode = quint16(*keyCode.value);
    shortcut.modifiers = ShortcutModifiers {quint8(*modifiers)};
    shortcut.keyLabel = keyLabel.value;
    return shortcut;
}

} // namespace Quillo
