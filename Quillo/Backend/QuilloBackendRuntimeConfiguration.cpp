/*
 * Chooses the backend address, the sign-in origin and the names under which that backend's data is
 * kept. current() gathers the process environment and the information dictionary and passes both
 * to resolve(), which works only on its arguments. A valid base URL decides the source: the
 * environment is tried first, then the dictionary, then the production profile. The validators
 * turn absent and unusable input alike into nothing, so a fallback can follow each of them
 * directly.
 */
#include "Backend/QuilloBackendRuntimeConfiguration.h"

#include "Backend/ServerURL.h"
#include "Localization/InformationDictionary.h"
#include "Support/Json.h"
#include "Support/Unicode.h"

#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

constexpr QStringView keychainServicePrefix = u"app.quillo.mac.auth.";
constexpr int maximumEnvironmentNameLength = 64;

// An https URL naming a server and nothing below its root.
std::optional<QUrl> validatedHttpsRoot(const QString &trimmed)
{
    return validatedServerURL(trimmed, u"https", {QString(), u"/"_s});
}

} // namespace

QuilloBackendRuntimeConfiguration QuilloBackendRuntimeConfiguration::production()
{
    return {
        .baseURL = u"https://api.quillo.app/"_s,
        .authWebOrigin = QUrl(u"https://quillo.app/"_s),
        .environment = u"production"_s,
        .authKeychainService = u"app.quillo.mac.auth.production"_s,
    };
}

QuilloBackendRuntimeConfiguration QuilloBackendRuntimeConfiguration::current()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> environment;
    for (const QString &name : system.keys())
        environment.insert(name, system.value(name));
    return resolve(environment, InformationDictionary::load());
}

QuilloBackendRuntimeConfiguration QuilloBackendRuntimeConfiguration::resolve(
    const QHash<QString, QString> &environment, const nlohmann::json &infoDictionary)
{
    // A variable set to an empty text still counts as present here; the validators turn it down
    // later.
    const auto variable = [&](const QString &name) -> std::optional<QString> {
        const auto found = environment.constFind(name);
        if (found == environment.constEnd())
            return std::nullopt;
        return *found;
    };
    // at() throws for a missing key or a value that is no object, so both are ruled out first and
    // end up as JSON null, the same absent value.
    const auto info = [&](const char *key) {
        if (!infoDictionary.is_object() || !infoDictionary.contains(key))
            return trimmedInfoString(nullptr);
        return trimmedInfoString(infoDictionary.at(key));
    };

    const QuilloBackendRuntimeConfiguration profile = production();
    // The web origin is looked up independently of the base URL, so one from the dictionary can
    // accompany a base URL from the environment.
    std::optional<QUrl> webOrigin = validatedWebOrigin(variable(u"QUILLO_AUTH_WEB_ORIGIN"_s));
    if (!webOrigin)
        webOrigin = validatedWebOrigin(info("QuilloAuthWebOrigin"));
    const QUrl authWebOrigin = webOrigin.value_or(profile.authWebOrigin);

    // The names come from the same source as the base URL. With an environment URL, names in the
    // dictionary are ignored and the fallbacks are the override names, which differ from
    // production's.
    if (const auto baseURL = validatedBaseURL(variable(u"QUILLO_BACKEND_URL"_s))) {
        return {
            .baseURL = *baseURL,
            .authWebOrigin = authWebOrigin,
            .environment = validatedEnvironmentName(variable(u"QUILLO_BACKEND_ENVIRONMENT"_s))
                               .value_or(u"override"_s),
            .authKeychainService
            = validatedKeychainService(variable(u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s))
                  .value_or(u"app.quillo.mac.auth.override"_s),
        };
    }
    // Here the fallbacks are production's names, so a dictionary that sets just the base URL
    // shares production's environment and Keychain service names.
    if (const auto baseURL = validatedBaseURL(info("QuilloBackendURL"))) {
        return {
            .baseURL = *baseURL,
            .authWebOrigin = authWebOrigin,
            .environment = validatedEnvironmentName(info("QuilloBackendEnvironment"))
                               .value_or(profile.environment),
            .authKeychainService = validatedKeychainService(info("QuilloAuthKeychainService"))
                                       .value_or(profile.authKeychainService),
        };
    }
    // A web origin alone never leaves production.
    return profile;
}

std::optional<QString> QuilloBackendRuntimeConfiguration::trimmedInfoString(
    const nlohmann::json &value)
{
    const auto text = Json::asString(value);
    if (!text)
        return std::nullopt;
    QString trimmed = Unicode::trimmed(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> QuilloBackendRuntimeConfiguration::validatedBaseURL(
    const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = Unicode::trimmed(*text);
    if (!validatedHttpsRoot(trimmed))
        return std::nullopt;
    // A valid root is "scheme://authority" with at most a "/" after it; QUrl has lower-cased the
    // host, so the authority is taken from the text as written.
    const qsizetype authorityStart = trimmed.indexOf(u"://") + 3;
    // With an https scheme the authority starts at index 5 + 3 = 8. If no slash follows, the
    // search gives -1 and the rest of the text is taken; otherwise the text up to the slash is.
    // One slash is then added, so both spellings give the same base URL, while a port and the case
    // of the host stay as written.
    const qsizetype authorityEnd = trimmed.indexOf(u'/', authorityStart);
    return u"https://"_s
        + trimmed.sliced(
            authorityStart, (authorityEnd < 0 ? trimmed.size() : authorityEnd) - authorityStart)
        + u'/';
}

std::optional<QUrl> QuilloBackendRuntimeConfiguration::validatedWebOrigin(
    const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto url = validatedHttpsRoot(Unicode::trimmed(*text));
    if (url) {
        url->setScheme(u"https"_s);
        url->setPath(u"/"_s);
    }
    return url;
}

std::optional<QString> QuilloBackendRuntimeConfiguration::validatedEnvironmentName(
    const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString name = Unicode::trimmed(*text);
    // The limit counts graphemes, not UTF-16 units; a name of exactly 64 passes and one of 65 is
    // refused.
    if (name.isEmpty() || Unicode::graphemeCount(name) > maximumEnvironmentNameLength)
        return std::nullopt;
    // The name becomes a folder name: "." and ".." would name the folder itself or its parent.
    if (name == u"." || name == u"..")
        return std::nullopt;
    // A slash does not get through, so the name stays a single path component.
    for (const char32_t scalar : Unicode::scalars(name)) {
        if (!Unicode::isAlphanumeric(scalar) && scalar != U'.' && scalar != U'_' && scalar != U'-')
            return std::nullopt;
    }
    return name;
}

std::optional<QString> QuilloBackendRuntimeConfiguration::validatedKeychainService(
    const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString service = Unicode::trimmed(*text);
    if (!service.startsWith(keychainServicePrefix))
        return std::nullopt;
    // The full service name, prefix included, must meet the rules for environment names. The
    // prefix takes 20 of the 64 characters, which leaves 44 for the rest.
    return validatedEnvironmentName(service);
}

} // namespace Quillo
