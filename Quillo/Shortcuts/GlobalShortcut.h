#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace Quillo {

// The modifier keys of a shortcut, one byte as stored. `leftShift` and `rightShift` (the side
// bits) only refine `shift`; bit 0x80 is never valid.
struct ShortcutModifiers
{
    quint8 rawValue = 0;

    static const ShortcutModifiers command;
    static const ShortcutModifiers option;
    static const ShortcutModifiers control;
    static const ShortcutModifiers shift;
    static const ShortcutModifiers function;
    static const ShortcutModifiers leftShift;
    static const ShortcutModifiers rightShift;

    constexpr bool contains(ShortcutModifiers other) const
    {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }

    constexpr ShortcutModifiers operator|(ShortcutModifiers other) const
    {
        return {quint8(rawValue | other.rawValue)};
    }
    constexpr ShortcutModifiers operator&(ShortcutModifiers other) const
    {
        return {quint8(rawValue & other.rawValue)};
    }
    constexpr ShortcutModifiers operator~() const { return {quint8(~rawValue)}; }
    constexpr ShortcutModifiers &operator|=(ShortcutModifiers other)
    {
        rawValue |= other.rawValue;
        return *this;
    }

    bool operator==(const ShortcutModifiers &) const = default;
};

inline constexpr ShortcutModifiers ShortcutModifiers::command {0x01};
inline constexpr ShortcutModifiers ShortcutModifiers::option {0x02};
inline constexpr ShortcutModifiers ShortcutModifiers::control {0x04};
inline constexpr ShortcutModifiers ShortcutModifiers::shift {0x08};
inline constexpr ShortcutModifiers ShortcutModifiers::function {0x10};
inline constexpr ShortcutModifiers ShortcutModifiers::leftShift {0x20};
inline constexpr ShortcutModifiers ShortcutModifiers::rightShift {0x40};

enum class ShortcutValidationResult {
    modifierRequired,
    escapeReserved,
    modifierOnly,
    duplicate,
    valid,
};

// The message key of a validation failure; empty for `valid`.
QString localizationKey(ShortcutValidationResult result);

// A key with modifiers, or a modifier-only gesture on Fn (no key code). Key codes are the
// stored ones, which X11KeyTranslator maps X keys to.
struct GlobalShortcut
{
    std::optional<quint16> keyCode;
    ShortcutModifiers modifiers;
    // What the recorder saw on the key ("Space"); shown only, never matched.
    std::optional<QString> keyLabel;

    // Fn (Globe) alone: no key code, modifiers exactly Fn.
    static GlobalShortcut functionAlone();
    bool isFunctionAlone() const;

    // The names joined as desktop menus join them: "Right Ctrl", "Right Ctrl+Left Shift",
    // "Ctrl+Alt+D".
    QString displayText() const;
    // The names a PC keyboard gives the parts, in this order: "Right Ctrl" (the modifier that
    // plays Fn), "Ctrl", "Alt", "Shift" ("Left Shift" or "Right Shift" where the side matters),
    // "Super", then the key: its label, or its name in the X keyboard map.
    QStringList displayComponents() const;
    // Never `duplicate`: conflicts are the callers' to check.
    ShortcutValidationResult validation() const;
    // Whether the two could not be told apart when pressed; labels play no part.
    bool conflicts(const GlobalShortcut &other) const;

    // {"keyCode", "modifiers", "keyLabel"}, the optional members only when present.
    nlohmann::ordered_json toJson() const;
    // nullopt unless an object with "modifiers" an integer 0...255, and "keyCode" (an integer
    // 0...65535) and "keyLabel" (a string) each missing, null or of their type.
    static std::optional<GlobalShortcut> fromJson(const nlohmann::json &json);

    bool operator==(const GlobalShortcut &) const = default;
};

// A key shortcut reduced to what the system matches on.
struct GlobalShortcutSignature
{
    quint16 keyCode = 0;
    ShortcutModifiers modifiers;

    bool operator==(const GlobalShortcutSignature &) const = default;
};

inline size_t qHash(ShortcutModifiers modifiers, size_t seed = 0)
{
    return ::qHash(modifiers.rawValue, seed);
}

inline size_t qHash(const GlobalShortcut &shortcut, size_t seed = 0)
{
    return qHashMulti(seed, shortcut.keyCode.has_value(), shortcut.keyCode.value_or(0),
        shortcut.modifiers.rawValue, shortcut.keyLabel.has_value(),
        shortcut.keyLabel.value_or(QString()));
}

inline size_t qHash(const GlobalShortcutSignature &signature, size_t seed = 0)
{
    return qHashMulti(seed, signature.keyCode, signature.modifiers.rawValue);
}

} // namespace Quillo
