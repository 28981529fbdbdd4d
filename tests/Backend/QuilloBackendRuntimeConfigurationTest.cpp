#include "Backend/QuilloBackendRuntimeConfiguration.h"

#include "Fakes/ScopedEnvironment.h"
#include "Localization/ResourceBundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;
using Configuration = QuilloBackendRuntimeConfiguration;

namespace {

std::optional<QString> urlText(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    return url->toString();
}

std::optional<QString> urlText(const std::optional<QString> &url)
{
    return url;
}

TEST(QuilloBackendRuntimeConfiguration, AcceptsOnlyHttpsServerRoots)
{
    const struct
    {
        std::optional<QString> input;
        std::optional<QString> expected;
    } cases[] = {
        {u"https://api.example.com/"_s, u"https://api.example.com/"_s},
        {u"https://api.example.com"_s, u"https://api.example.com/"_s},
        {u"\n\thttps://api.example.com\u2003\n"_s, u"https://api.example.com/"_s},
        {u"https://[::1]:8443"_s, u"https://[::1]:8443/"_s},
        {u"http://api.example.com/"_s, std::nullopt},
        {u"ftp://api.example.com/"_s, std::nullopt},
        {u"api.example.com"_s, std::nullopt},
        {u"https://api.example.com/api"_s, std::nullopt},
        {u"https://api.example.com//"_s, std::nullopt},
        {u"https://api.example.com/?"_s, std::nullopt},
        {u"https://api.example.com?a=1"_s, std::nullopt},
        {u"https://api.example.com#"_s, std::nullopt},
        {u"https://api.example.com/#top"_s, std::nullopt},
        {u"https://user@api.example.com/"_s, std::nullopt},
        {u"https://user:secret@api.example.com/"_s, std::nullopt},
        {u"https://@api.example.com/"_s, std::nullopt},
        {u"https:///"_s, std::nullopt},
        {u"https:api.example.com"_s, std::nullopt},
        {u"https://api example.com/"_s, std::nullopt},
        {u"https://api.example.com:99999/"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.value_or(u"<absent>"_s).toStdString());
        EXPECT_EQ(urlText(Configuration::validatedBaseURL(input)), expected);
        EXPECT_EQ(urlText(Configuration::validatedWebOrigin(input)), expected);
    }
}

TEST(QuilloBackendRuntimeConfiguration, BaseURLKeepsItsHostAsWrittenWhileTheWebOriginLowersIt)
{
    const QString written = u"  HTTPS://Api.Example.COM:8443 "_s;
    EXPECT_EQ(Configuration::validatedBaseURL(written), u"https://Api.Example.COM:8443/"_s);
    EXPECT_EQ(
        urlText(Configuration::validatedWebOrigin(written)), u"https://api.example.com:8443/"_s);
}

TEST(QuilloBackendRuntimeConfiguration, EnvironmentNamesAreShortFolderSafeWords)
{
    const QString letters64 = QString(64, u'a');
    // "é" as "e" plus a combining accent: one character, two scalars.
    const QString decomposed64 = QString(u"e\u0301"_s).repeated(64);
    const struct
    {
        QString input;
        std::optional<QString> expected;
    } cases[] = {
        {u"staging"_s, u"staging"_s},
        {u"  Dev_2.test-A \n"_s, u"Dev_2.test-A"_s},
        {u"тест_東京"_s, u"тест_東京"_s},
        {letters64, letters64},
        {letters64 + u'a', std::nullopt},
        {decomposed64, decomposed64},
        {decomposed64 + u'e', std::nullopt},
        {u"with space"_s, std::nullopt},
        {u"a/b"_s, std::nullopt},
        {u"a:b"_s, std::nullopt},
        {u"emoji😀"_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u".."_s, std::nullopt},
        {u"..."_s, u"..."_s},
        {u" \t\n"_s, std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(Configuration::validatedEnvironmentName(input), expected);
    }
    EXPECT_EQ(Configuration::validatedEnvironmentName(std::nullopt), std::nullopt);
}

TEST(QuilloBackendRuntimeConfiguration, KeychainServicesCarryThePrefixWithinSixtyFourCharacters)
{
    const QString prefix = u"app.quillo.mac.auth."_s;
    const QString service64 = prefix + QString(64 - prefix.size(), u'x');
    const struct
    {
        QString input;
        std::optional<QString> expected;
    } cases[] = {
        {u" app.quillo.mac.auth.staging\n"_s, u"app.quillo.mac.auth.staging"_s},
        {service64, service64},
        {service64 + u'x', std::nullopt},
        {prefix + u"/x"_s, std::nullopt},
        {prefix + u"a b"_s, std::nullopt},
        {u"App.Quillo.Mac.Auth.staging"_s, std::nullopt},
        {u"other.service"_s, std::nullopt},
        {u"app.quillo.mac.auth"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(Configuration::validatedKeychainService(input), expected);
    }
}

TEST(QuilloBackendRuntimeConfiguration, OnlyNonEmptyStringsCountInTheInformationDictionary)
{
    EXPECT_EQ(Configuration::trimmedInfoString(" value \n"), u"value"_s);
    for (const nlohmann::json &absent :
        {nlohmann::json(), nlohmann::json(" \n"), nlohmann::json(1), nlohmann::json(true),
            nlohmann::json(1.5), nlohmann::json::array({"x"}), nlohmann::json::object()})
        EXPECT_EQ(Configuration::trimmedInfoString(absent), std::nullopt) << absent.dump();
}

struct Resolution
{
    const char *name;
    QHash<QString, QString> environment;
    nlohmann::json info;
    Configuration expected;
};

Configuration with(QString baseURL, QUrl webOrigin, QString environment, QString service)
{
    return {std::move(baseURL), std::move(webOrigin), std::move(environment), std::move(service)};
}

TEST(QuilloBackendRuntimeConfiguration, ResolvesEachFieldFromItsFirstValidSource)
{
    const Configuration production = Configuration::production();
    const QString envURL = u"https://env.example.com/"_s;
    const QString infoURL = u"https://info.example.com/"_s;
    const QUrl envOrigin(u"https://login.env.example.com/"_s);
    const QUrl infoOrigin(u"https://login.info.example.com/"_s);
    const nlohmann::json fullInfo = {
        {"QuilloBackendURL", "https://info.example.com"},
        {"QuilloBackendEnvironment", "info-env"},
        {"QuilloAuthKeychainService", "app.quillo.mac.auth.info"},
        {"QuilloAuthWebOrigin", "https://login.info.example.com"},
    };

    const Resolution cases[] = {
        {"nothing given", {}, nlohmann::json::object(), production},
        {"information dictionary not an object", {}, nlohmann::json::array(), production},
        {"environment URL alone", {{u"QUILLO_BACKEND_URL"_s, u"  HTTPS://Api.Example.COM:8443 "_s}},
            nlohmann::json::object(),
            with(u"https://Api.Example.COM:8443/"_s, production.authWebOrigin, u"override"_s,
                u"app.quillo.mac.auth.override"_s)},
        {"environment URL ignores the dictionary's environment and service",
            {{u"QUILLO_BACKEND_URL"_s, u"https://env.example.com"_s}}, fullInfo,
            with(envURL, infoOrigin, u"override"_s, u"app.quillo.mac.auth.override"_s)},
        {"environment URL with its companions",
            {{u"QUILLO_BACKEND_URL"_s, u"https://env.example.com"_s},
                {u"QUILLO_BACKEND_ENVIRONMENT"_s, u"staging"_s},
                {u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"app.quillo.mac.auth.staging"_s},
                {u"QUILLO_AUTH_WEB_ORIGIN"_s, u"https://Login.Env.Example.com"_s}},
            fullInfo, with(envURL, envOrigin, u"staging"_s, u"app.quillo.mac.auth.staging"_s)},
        {"invalid companions fall back to the override defaults",
            {{u"QUILLO_BACKEND_URL"_s, u"https://env.example.com"_s},
                {u"QUILLO_BACKEND_ENVIRONMENT"_s, u"a/b"_s},
                {u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"other"_s},
                {u"QUILLO_AUTH_WEB_ORIGIN"_s, u"http://login.env.example.com"_s}},
            nlohmann::json::object(),
            with(envURL, production.authWebOrigin, u"override"_s,
                u"app.quillo.mac.auth.override"_s)},
        {"dictionary URL alone", {}, {{"QuilloBackendURL", "https://info.example.com"}},
            with(infoURL, production.authWebOrigin, u"production"_s,
                u"app.quillo.mac.auth.production"_s)},
        {"dictionary profile in full", {}, fullInfo,
            with(infoURL, infoOrigin, u"info-env"_s, u"app.quillo.mac.auth.info"_s)},
        {"dictionary URL ignores the environment's environment and service",
            {{u"QUILLO_BACKEND_ENVIRONMENT"_s, u"staging"_s},
                {u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"app.quillo.mac.auth.staging"_s}},
            {{"QuilloBackendURL", "https://info.example.com"}},
            with(infoURL, production.authWebOrigin, u"production"_s,
                u"app.quillo.mac.auth.production"_s)},
        {"environment web origin wins over the dictionary's",
            {{u"QUILLO_AUTH_WEB_ORIGIN"_s, u"https://login.env.example.com"_s}}, fullInfo,
            with(infoURL, envOrigin, u"info-env"_s, u"app.quillo.mac.auth.info"_s)},
        {"web origin without a backend override has no effect",
            {{u"QUILLO_AUTH_WEB_ORIGIN"_s, u"https://login.env.example.com"_s}},
            {{"QuilloAuthWebOrigin", "https://login.info.example.com"}}, production},
        {"dictionary numbers and Booleans count as absent", {},
            {{"QuilloBackendURL", "https://info.example.com"}, {"QuilloBackendEnvironment", 5},
                {"QuilloAuthKeychainService", true}, {"QuilloAuthWebOrigin", 1.5}},
            with(infoURL, production.authWebOrigin, u"production"_s,
                u"app.quillo.mac.auth.production"_s)},
        {"dictionary URL that is a number", {}, {{"QuilloBackendURL", 443}}, production},
        {"rejected URLs everywhere keep production whatever else is given",
            {{u"QUILLO_BACKEND_URL"_s, u"http://env.example.com"_s},
                {u"QUILLO_BACKEND_ENVIRONMENT"_s, u"staging"_s},
                {u"QUILLO_AUTH_KEYCHAIN_SERVICE"_s, u"app.quillo.mac.auth.staging"_s},
                {u"QUILLO_AUTH_WEB_ORIGIN"_s, u"https://login.env.example.com"_s}},
            {{"QuilloBackendURL", "https://info.example.com/api"},
                {"QuilloBackendEnvironment", "info-env"}},
            production},
    };
    for (const Resolution &resolution : cases) {
        SCOPED_TRACE(resolution.name);
        const Configuration resolved
            = Configuration::resolve(resolution.environment, resolution.info);
        EXPECT_EQ(resolved.baseURL, resolution.expected.baseURL);
        EXPECT_EQ(resolved.authWebOrigin.toString(), resolution.expected.authWebOrigin.toString());
        EXPECT_EQ(resolved.environment, resolution.expected.environment);
        EXPECT_EQ(resolved.authKeychainService, resolution.expected.authKeychainService);
        EXPECT_TRUE(resolved == resolution.expected);
    }
}

TEST(QuilloBackendRuntimeConfiguration, RejectedEnvironmentURLsLeaveTheDictionaryInCharge)
{
    const nlohmann::json info = {
        {"QuilloBackendURL", "https://info.example.com"}, {"QuilloBackendEnvironment", "info-env"}};
    for (const QString &rejected : {u"http://env.example.com"_s, u"https://env.example.com/api"_s,
             u"https://env.example.com?"_s, u"https://env.example.com#"_s,
             u"https://user@env.example.com"_s, u"    "_s}) {
        SCOPED_TRACE(rejected.toStdString());
        const Configuration resolved
            = Configuration::resolve({{u"QUILLO_BACKEND_URL"_s, rejected}}, info);
        EXPECT_EQ(resolved.baseURL, u"https://info.example.com/"_s);
        EXPECT_EQ(resolved.environment, u"info-env"_s);
    }
}

TEST(QuilloBackendRuntimeConfiguration, CurrentReadsTheProcessEnvironmentAndInfoJson)
{
    for (const char *name : {"QUILLO_BACKEND_URL", "QUILLO_AUTH_WEB_ORIGIN",
             "QUILLO_BACKEND_ENVIRONMENT", "QUILLO_AUTH_KEYCHAIN_SERVICE"})
        qunsetenv(name);
    QTemporaryDir resources;
    ResourceBundle::setDirectory(resources.path());
    const auto writeInfo = [&](const QByteArray &contents) {
        QFile file(resources.filePath(u"Info.json"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };

    EXPECT_EQ(Configuration::current(), Configuration::production()) << "no Info.json";
    writeInfo(R"({"QuilloBackendURL": "https://info.example.com", "CFBundleVersion": "7")");
    EXPECT_EQ(Configuration::current(), Configuration::production()) << "unreadable Info.json";

    writeInfo(R"({"QuilloBackendURL": " https://info.example.com ", "CFBundleVersion": "7"})");
    EXPECT_EQ(Configuration::current().baseURL, u"https://info.example.com/"_s);

    {
        const ScopedEnvironment backendURL("QUILLO_BACKEND_URL", "https://env.example.com");
        EXPECT_EQ(Configuration::current().baseURL, u"https://env.example.com/"_s);
        EXPECT_EQ(Configuration::current().environment, u"override"_s);
    }
    ResourceBundle::setDirectory({});
}

} // namespace
