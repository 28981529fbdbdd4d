/*
 * Holds one list of shortcuts per action and gives the rest of the code uniform access to them by
 * action. The shortcuts accessor maps an action to its list, and flattening, writing and reading
 * all go through it. Validation works on the flattened list, so conflicts are found within one
 * action as well as between actions. Reading JSON checks only its structure, so a caller that
 * needs a usable set must also call isValid.
 */
#include "Shortcuts/ActionShortcuts.h"

#include "Support/Json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr quint16 spaceKeyCode = 49;

std::string jsonKey(ShortcutAction action)
{
    return rawValue(action).toStdString();
}

} // namespace

// Translation carries shift as well as leftShift, because a side bit without shift fails
// validation.
ActionShortcuts ActionShortcuts::defaults()
{
    return {
        .dictation = {GlobalShortcut::functionAlone()},
        .translation = {GlobalShortcut {std::nullopt,
            ShortcutModifiers::function | ShortcutModifiers::shift | ShortcutModifiers::leftShift,
            std::nullopt}},
        .askAnything = {GlobalShortcut {spaceKeyCode, ShortcutModifiers::function, u"Space"_s}},
    };
}

QList<GlobalShortcut> &ActionShortcuts::shortcuts(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::dictation:
        return dictation;
    case ShortcutAction::translation:
        return translation;
    case ShortcutAction::askAnything:
        break;
    }
    // Ask is returned after the switch, so every path yields a reference.
    return askAnything;
}

const QList<GlobalShortcut> &ActionShortcuts::shortcuts(ShortcutAction action) const
{
    // The other overload only selects a member and changes nothing; the result becomes const again
    // on return.
    return const_cast<ActionShortcuts *>(this)->shortcuts(action);
}

QList<std::pair<ShortcutAction, GlobalShortcut>> ActionShortcuts::assignments(
    bool askAnythingEnabled) const
{
    QList<std::pair<ShortcutAction, GlobalShortcut>> result;
    for (const ShortcutAction action : availableActions(askAnythingEnabled)) {
        for (const GlobalShortcut &shortcut : shortcuts(action))
            result.append({action, shortcut});
    }
    return result;
}

bool ActionShortcuts::isValid(bool askAnythingEnabled) const
{
    // Only dictation must have a shortcut; the other lists may be empty.
    if (dictation.isEmpty())
        return false;
    QList<GlobalShortcut> earlier;
    for (const auto &[action, shortcut] : assignments(askAnythingEnabled)) {
        if (shortcut.validation() != ShortcutValidationResult::valid)
            return false;
        // Each shortcut is compared with those before it, so each pair is checked once. The three
        // defaults need three comparisons: the first two differ in modifiers, and the third has a
        // key code.
        for (const GlobalShortcut &previous : std::as_const(earlier)) {
            if (shortcut.conflicts(previous))
                return false;
        }
        earlier.append(shortcut);
    }
    return true;
}

// Writes every action, whether or not Ask is enabled, and an empty list becomes an empty array.
// The ordered JSON type keeps the keys in action order.
QByteArray ActionShortcuts::toJson() const
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const GlobalShortcut &shortcut : shortcuts(action))
            list.push_back(shortcut.toJson());
        document[jsonKey(action)] = std::move(list);
    }
    return Json::serialize(document);
}

std::optional<ActionShortcuts> ActionShortcuts::fromJson(const QByteArray &json)
{
    const std::optional<nlohmann::json> document = Json::parseObject(json);
    if (!document)
        return std::nullopt;
    ActionShortcuts result;
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        const nlohmann::json *list = Json::requiredArray(*document, jsonKey(action));
        if (list == nullptr)
            return std::nullopt;
        for (const nlohmann::json &element : *list) {
            std::optional<GlobalShortcut> shortcut = GlobalShortcut::fromJson(element);
            // One unreadable element rejects the whole document; no partial set is returned.
            if (!shortcut)
                return std::nullopt;
            result.shortcuts(action).append(std::move(*shortcut));
        }
    }
    return result;
}

} // namespace Quillo
