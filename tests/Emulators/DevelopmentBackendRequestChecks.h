#pragma once

#include "Emulators/DevelopmentBackend.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>

// Checks the product routes of the development backend share: the caller's session token, the
// JSON body's exact shape and the request id.
namespace Quillo::DevelopmentBackendChecks {

// True when the raw "Authorization" header is a session token the backend's accounts issued.
bool isAuthorized(DevelopmentBackend &backend, const BackendRequest &request);

// The body when the request is "application/json" and the body an object with exactly these
// members, each a string.
std::optional<nlohmann::json> stringObject(
    const BackendRequest &request, std::initializer_list<const char *> keys);

// The 36-character lower-case form of a UUID.
bool isRequestID(const QString &text);

QString stringMember(const nlohmann::json &object, const char *key);

// {"error": {"code": code, "message": message}}.
BackendReply errorReply(int status, const std::string &code, const std::string &message);
BackendReply unauthorizedReply();

struct FormPart
{
    QByteArray disposition;
    QByteArray contentType;
    QByteArray content;
};

// The parts of a multipart/form-data body, read strictly: every part has exactly a
// Content-Disposition and a Content-Type line; nothing before the first delimiter or after the
// closing one.
std::optional<QList<FormPart>> formParts(const QByteArray &body, const QByteArray &boundary);
// The boundary of a "multipart/form-data; boundary=..." request; empty when there is none.
QByteArray formBoundary(const BackendRequest &request);

} // namespace Quillo::DevelopmentBackendChecks
