#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace Quillo {

// The version keys of an information dictionary; each is empty when missing or not a string.
struct AppVersion
{
    std::optional<QString> shortVersion;
    std::optional<QString> build;
};

AppVersion readAppVersion(const nlohmann::json &infoDictionary);

// The version text: the short version, a space and the build in parentheses ("1.4.2 (57)"); a
// missing value reads "settings.version.unknown" in the interface language in force.
QString appVersionString(const AppVersion &version);
QString appVersionString(const nlohmann::json &infoDictionary);

} // namespace Quillo
