/*
 * Holds the custom writing styles and the selected id, and moves them to and from JSON. Reading
 * takes two steps: fromJson() checks only that the fields are there with the right types, and
 * sanitized() then judges the values and brings an older version up to the current one. Edits go
 * through upsertCustomStyle(), which either stores a normalized style or returns an error and
 * leaves the list unchanged.
 */
#include "TextProcessing/WritingStylePreferences.h"

#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

std::optional<CustomWritingStyle> customStyleFromJson(const nlohmann::json &object)
{
    auto id = Json::requiredString(object, "id");
    auto name = Json::requiredString(object, "name");
    auto instructions = Json::requiredString(object, "instructions");
    // All three fields are required; without one of them there is no style, and fromJson() then
    // gives up the whole value.
    if (!id || !name || !instructions)
        return std::nullopt;
    return CustomWritingStyle {std::move(*id), std::move(*name), std::move(*instructions)};
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

WritingStylePreferences WritingStylePreferences::defaults()
{
    // The correction style selected and no custom styles, at the current version.
    return {currentSchemaVersion, u"correction"_s, {}};
}

QList<WritingStyle> WritingStylePreferences::allStyles() const
{
    QList<WritingStyle> styles = WritingStyle::builtInStyles();
    for (const CustomWritingStyle &custom : customModes)
        styles.append(WritingStyle::custom(custom));
    return styles;
}

WritingStyle WritingStylePreferences::style(QStringView id) const
{
    // The built-in styles come first in the list, so a custom style whose id was "light" would
    // never be found here.
    for (const WritingStyle &candidate : allStyles()) {
        if (candidate.id() == id)
            return candidate;
    }
    // An unknown id, such as that of a style since removed, gives the correction style, so callers
    // always get a usable one.
    return WritingStyle::correction();
}

std::optional<WritingStyleError> WritingStylePreferences::upsertCustomStyle(
    const CustomWritingStyle &style, bool editing)
{
    // Normalized before it is validated, so the checks see exactly the text that will be stored.
    const CustomWritingStyle normalized = style.normalized();
    if (const auto error = validateCustomStyle(normalized))
        return error;

    const auto existing = std::find_if(customModes.cbegin(), customModes.cend(),
        [&](const auto &other) { return other.id == normalized.id; });
    const bool found = existing != customModes.cend();
    // Two cases in one: editing a style whose id is not in the list, and adding one whose id is
    // already there.
    if (found != editing)
        return WritingStyleError::invalidCard;

    // The edited style itself is skipped, so it may change only the case or accents of its name.
    const QString foldedName = foldedStyleName(normalized.name);
    // Read-only, so a list shared with a copy is not detached under `existing`.
    for (const CustomWritingStyle &other : std::as_const(customModes)) {
        if (other.id != normalized.id && foldedStyleName(other.name) == foldedName)
            return WritingStyleError::duplicateName;
    }

    // An edited style keeps its place in the list and a new one goes to the end. The index is
    // worked out from const iterators before the non-const operator[] can detach the list and
    // leave `existing` pointing at the old data.
    if (found)
        customModes[std::distance(customModes.cbegin(), existing)] = normalized;
    else
        customModes.append(normalized);
    return std::nullopt;
}

std::optional<WritingStylePreferences> WritingStylePreferences::sanitized() const
{
    // Any other version number, a later one included, is refused rather than read by guesswork.
    if (schemaVersion != 1 && schemaVersion != 2)
        return std::nullopt;

    QSet<QString> ids;
    QSet<QString> names;
    for (const CustomWritingStyle &custom : customModes) {
        // Ids are compared without case here, so "Abc" and "abc" count as duplicates, and names in
        // the folded form that upsertCustomStyle() compares too.
        const QString id = Unicode::lowercased(custom.id);
        const QString name = foldedStyleName(custom.name);
        if (ids.contains(id) || names.contains(name))
            return std::nullopt;
        ids.insert(id);
        names.insert(name);
        // A stored style is never repaired: one bad style rejects the whole value.
        if (validateCustomStyle(custom) || custom.normalized() != custom)
            return std::nullopt;
    }

    // Version 1 called the correction style "original".
    const QString selection = schemaVersion == 1 && selectedID == u"original"
        ? u"correction"_s
        : style(selectedID).id();
    // The selection now names a style that exists, since style() replaces an unknown id with
    // correction. The result carries the current version, whichever of the two was read.
    return WritingStylePreferences {currentSchemaVersion, selection, customModes};
}

QByteArray WritingStylePreferences::toJson() const
{
    // The ordered kind of JSON keeps the keys in the order they are set here; the plain one would
    // sort them.
    nlohmann::ordered_json modes = nlohmann::ordered_json::array();
    for (const CustomWritingStyle &custom : customModes) {
        nlohmann::ordered_json mode = nlohmann::ordered_json::object();
        mode["id"] = utf8(custom.id);
        mode["name"] = utf8(custom.name);
        mode["instructions"] = utf8(custom.instructions);
        modes.push_back(std::move(mode));
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // The version is written as it stands in the value, not raised to the current one; that
    // happens in sanitized().
    object["schemaVersion"] = schemaVersion;
    object["selectedID"] = utf8(selectedID);
    object["customModes"] = std::move(modes);
    return Json::serialize(object);
}

std::optional<WritingStylePreferences> WritingStylePreferences::fromJson(const QByteArray &json)
{
    const auto object = Json::parseObject(json);
    if (!object)
        return std::nullopt;
    const auto version = Json::requiredInteger(*object, "schemaVersion");
    auto selected = Json::requiredString(*object, "selectedID");
    const nlohmann::json *modes = Json::requiredArray(*object, "customModes");
    // An empty array of styles is accepted; a missing one or a value of another type is not.
    if (!version || !selected || modes == nullptr)
        return std::nullopt;

    // The version and the selected id are taken over unchecked, so the result should pass through
    // sanitized() before its values are relied on.
    WritingStylePreferences preferences {*version, std::move(*selected), {}};
    for (const nlohmann::json &mode : *modes) {
        auto custom = customStyleFromJson(mode);
        // One unreadable style rejects everything, as in sanitized(), so no style is dropped
        // silently.
        if (!custom)
            return std::nullopt;
        preferences.customModes.append(std::move(*custom));
    }
    return preferences;
}

} // namespace Quillo
