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

} // namespace Quillo::DevelopmentBackendChecks
