#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace Quillo {

// The version text of an information dictionary: the short version, a space and the build in
// parentheses ("1.4.2 (57)"); a missing or non-string value reads "settings.version.unknown".
QString appVersionString(const nlohmann::json &infoDictionary);

} // namespace Quillo
