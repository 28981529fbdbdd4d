#include "Localization/AppVersionString.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

QString stringValue(const nlohmann::json &dictionary, const char *key, const QString &fallback)
{
    if (!dictionary.is_object())
        return fallback;
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->is_string())
        return fallback;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QString appVersionString(const nlohmann::json &infoDictionary)
{
    const QString fallback = L10n::string(u"settings.version.unknown");
    return stringValue(infoDictionary, "CFBundleShortVersionString", fallback) + u" ("_s
        + stringValue(infoDictionary, "CFBundleVersion", fallback) + u')';
}

} // namespace Quillo
