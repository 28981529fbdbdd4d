#include "Emulators/DevelopmentBackendRequestChecks.h"

#include "Backend/CloudRequestID.h"
#include "Emulators/DevelopmentAccounts.h"
#include "Support/Json.h"

#include <QUuid>

namespace Quillo::DevelopmentBackendChecks {

bool isAuthorized(DevelopmentBackend &backend, const BackendRequest &request)
{
    const DevelopmentAccounts *accounts = DevelopmentAccounts::of(backend);
    const QByteArray token = request.header("Authorization");
    return accounts && !token.isEmpty() && accounts->userForToken(QString::fromUtf8(token));
}

std::optional<nlohmann::json> stringObject(
    const BackendRequest &request, std::initializer_list<const char *> keys)
{
    if (request.header("Content-Type") != "application/json")
        return std::nullopt;
    auto object = Json::parseObject(request.body);
    if (!object || object->size() != keys.size())
        return std::nullopt;
    for (const char *key : keys) {
        if (!Json::requiredString(*object, key))
            return std::nullopt;
    }
    return object;
}

bool isRequestID(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull() && cloudRequestID(uuid) == text;
}

QString stringMember(const nlohmann::json &object, const char *key)
{
    return Json::requiredString(object, key).value_or(QString());
}

BackendReply errorReply(int status, const std::string &code, const std::string &message)
{
    return BackendReply::json(status, {{"error", {{"code", code}, {"message", message}}}});
}

BackendReply unauthorizedReply()
{
    return errorReply(401, "unauthorized", "The session is not valid.");
}

} // namespace Quillo::DevelopmentBackendChecks
