/*
 * Builds the version text from two keys of the information dictionary. Reading gives optional
 * values, and formatting replaces each missing one on its own.
 */
#include "Localization/AppVersionString.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

std::optional<QString> stringValue(const nlohmann::json &dictionary, const char *key)
{
    if (!dictionary.is_object())
        return std::nullopt;
    const auto found = dictionary.find(key);
    // A number is not converted: a build of 57 without quotes counts as missing.
    if (found == dictionary.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

AppVersion readAppVersion(const nlohmann::json &infoDictionary)
{
    return {
        .shortVersion = stringValue(infoDictionary, "CFBundleShortVersionString"),
        .build = stringValue(infoDictionary, "CFBundleVersion"),
    };
}

QString appVersionString(const AppVersion &version)
{
    const QString fallback = L10n::string(u"settings.version.unknown");
    // With short version "1.4.2" and no build, only the part in parentheses shows the fallback
    // text.
    return version.shortVersion.value_or(fallback) + u" ("_s + version.build.value_or(fallback)
        + u')';
}

QString appVersionString(const nlohmann::json &infoDictionary)
{
    return appVersionString(readAppVersion(infoDictionary));
}

} // namespace Quillo
