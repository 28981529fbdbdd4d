/*
 * Validates requests for the route handlers and builds their error replies. A failed check comes
 * back as false, an empty optional or an empty value, and the handler chooses the reply. Handlers
 * run stringObject() first and then read its members with stringMember(); formBoundary() yields
 * the boundary formParts() splits by.
 */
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
    // Equal counts plus every key found below mean no extra members, provided the keys differ.
    // With the single key "request_id", a body that also has "extra" counts 2 and is refused.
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
    // QUuid also parses upper-case and braced forms, so the text must equal the id formatted
    // again.
    return !uuid.isNull() && cloudRequestID(uuid) == text;
}

QString stringMember(const nlohmann::json &object, const char *key)
{
    // A missing member and an empty one both look empty here, so check the shape with
    // stringObject() first.
    return Json::requiredString(object, key).value_or(QString());
}

BackendReply errorReply(int status, const std::string &code, const std::string &message)
{
    return BackendReply::json(status, {{"error", {{"code", code}, {"message", message}}}});
}

std::optional<QList<FormPart>> formParts(const QByteArray &body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    const QByteArray closing = "\r\n" + delimiter + "--\r\n";
    if (!body.startsWith(delimiter + "\r\n") || !body.endsWith(closing))
        return std::nullopt;
    // Cuts off the opening delimiter line and the closing delimiter. For the boundary "b" these
    // take 5 and 9 bytes.
    const QByteArray inner
        = body.mid(delimiter.size() + 2, body.size() - delimiter.size() - 2 - closing.size());
    QList<FormPart> parts;
    qsizetype from = 0;
    while (true) {
        // A delimiter counts only on a line of its own. The separator is four bytes longer than
        // the delimiter, hence the step at the loop's end.
        const qsizetype next = inner.indexOf("\r\n" + delimiter + "\r\n", from);
        const QByteArray part = inner.mid(from, next < 0 ? -1 : next - from);
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        if (headersEnd < 0)
            return std::nullopt;
        // Splitting at '\n' leaves a '\r' on the first line only, as the second line's lies beyond
        // headersEnd. The offsets 21 and 14 are the lengths of the two header prefixes.
        const QList<QByteArray> lines = part.left(headersEnd).split('\n');
        if (lines.size() != 2 || !lines[0].startsWith("Content-Disposition: ")
            || !lines[1].startsWith("Content-Type: ") || !lines[0].endsWith('\r'))
            return std::nullopt;
        parts.append({lines[0].mid(21).chopped(1), lines[1].mid(14), part.mid(headersEnd + 4)});
        if (next < 0)
            return parts;
        from = next + delimiter.size() + 4;
    }
}

QByteArray formBoundary(const BackendRequest &request)
{
    const QByteArray contentType = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    return contentType.startsWith(prefix) ? contentType.mid(prefix.size()) : QByteArray();
}

BackendReply unauthorizedReply()
{
    return errorReply(401, "unauthorized", "The session is not valid.");
}

} // namespace Quillo::DevelopmentBackendChecks
