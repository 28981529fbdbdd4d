/*
 * Answers speech session requests with a newly issued key, its expiry and the longest session
 * allowed. The route's handler keeps references to the backend and its key store, so both must
 * outlive the route.
 */
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentBackendRequestChecks.h"
#include "Emulators/DevelopmentBackendRoutes.h"
#include "Emulators/DevelopmentSpeechKeys.h"

#include "Support/Iso8601.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using namespace DevelopmentBackendChecks;

// Twice the longest session: one started up to 1800 seconds after the lease still ends before the
// key expires.
constexpr qint64 leaseLifetimeSeconds = 3600;
constexpr int maximumSessionDurationSeconds = 1800;

// Leases a new temporary speech-service key for every request.
BackendReply createSession(
    DevelopmentBackend &backend, DevelopmentSpeechKeys &keys, const BackendRequest &request)
{
    // The session comes first, so a bad token gets 401 even when the body is bad too.
    if (!isAuthorized(backend, request))
        return unauthorizedReply();
    const auto body = stringObject(request, {"request_id"});
    if (!body || !isRequestID(stringMember(*body, "request_id")))
        return errorReply(400, "invalid_request", "The request body is not valid.");

    // Issued only once the checks have passed; a refused request uses up no key.
    const QString key = keys.issue();
    const QDateTime expiresAt = QDateTime::currentDateTimeUtc().addSecs(leaseLifetimeSeconds);
    return BackendReply::json(200,
        {{"request_id", stringMember(*body, "request_id").toStdString()},
            {"temporary_api_key", key.toStdString()},
            {"expires_at",
                Iso8601::format(expiresAt, Iso8601::FractionalSeconds::excluded).toStdString()},
            {"max_session_duration_seconds", maximumSessionDurationSeconds}});
}

} // namespace

void installSpeechRoutes(DevelopmentBackend &backend)
{
    // A key store already on the backend is used again, so its keys and the route's come from the
    // same place.
    DevelopmentSpeechKeys *existing = DevelopmentSpeechKeys::of(backend);
    DevelopmentSpeechKeys &keys = existing ? *existing : *new DevelopmentSpeechKeys(backend);
    backend.handle("POST", u"api/quillo/v1/speech/sessions"_s,
        [&backend, &keys](
            const BackendRequest &request) { return createSession(backend, keys, request); });
}

} // namespace Quillo
