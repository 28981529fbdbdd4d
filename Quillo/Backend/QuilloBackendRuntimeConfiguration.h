#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace Quillo {

// Which backend the program talks to, where sign-in happens, and under which names data that
// belongs to that backend is kept. The production profile unless overridden by the process
// environment or the bundle's information dictionary; an override that fails validation counts
// as absent.
struct QuilloBackendRuntimeConfiguration
{
    // Text rather than QUrl: QUrl lower-cases hosts, and the base URL keeps its host as written.
    QString baseURL;
    QUrl authWebOrigin;
    QString environment;
    QString authKeychainService;

    bool operator==(const QuilloBackendRuntimeConfiguration &) const = default;

    static QuilloBackendRuntimeConfiguration production();

    // Resolves from the process environment and Info.json.
    static QuilloBackendRuntimeConfiguration current();
    // `infoDictionary` is a JSON object; anything else counts as empty.
    static QuilloBackendRuntimeConfiguration resolve(
        const QHash<QString, QString> &environment, const nlohmann::json &infoDictionary);

    // Each gives the normalised value, or nothing when the input is unusable. An absent
    // dictionary value is passed as JSON null.
    static std::optional<QString> trimmedInfoString(const nlohmann::json &value);
    static std::optional<QString> validatedBaseURL(const std::optional<QString> &text);
    static std::optional<QUrl> validatedWebOrigin(const std::optional<QString> &text);
    static std::optional<QString> validatedEnvironmentName(const std::optional<QString> &text);
    static std::optional<QString> validatedKeychainService(const std::optional<QString> &text);
};

} // namespace Quillo
