/*
 * Maps a client error to a localization key and then to the text shown. Both steps ask
 * hasRequestID, so the key that takes an id and the id itself are chosen together.
 */
#include "Audio/Speech/SonioxClientError.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// An empty id counts as none, so a server error carrying "" gets the plain rejected text.
bool hasRequestID(const SonioxClientError &error)
{
    return error.requestID && !error.requestID->isEmpty();
}

} // namespace

QString localizationKey(const SonioxClientError &error)
{
    switch (error.kind) {
    case SonioxClientError::Kind::server:
        return hasRequestID(error) ? u"error.soniox.server_with_request_id"_s
                                   : u"error.soniox.rejected"_s;
    case SonioxClientError::Kind::notConnected:
        return u"error.soniox.not_connected"_s;
    case SonioxClientError::Kind::invalidResponse:
        return u"error.soniox.invalid_response"_s;
    case SonioxClientError::Kind::audioBufferExceeded:
    case SonioxClientError::Kind::timedOut:
        // To the user an overflow is the same as a service that did not keep up.
        return u"error.soniox.timeout"_s;
    }
    // Reached if kind holds a value outside the enumerators, since the switch has no default.
    return u"error.soniox.invalid_response"_s;
}

QString localizedDescription(const SonioxClientError &error)
{
    if (error.kind == SonioxClientError::Kind::server && hasRequestID(error))
        return L10n::format(localizationKey(error), {*error.requestID});
    return L10n::string(localizationKey(error));
}

} // namespace Quillo
