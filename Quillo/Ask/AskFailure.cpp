/*
 * Maps a failure to its message key and to the two offers the result panel can make, a retry or
 * the settings; no failure gets both.
 */
#include "Ask/AskFailure.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(AskFailure failure)
{
    // timedOut gives "ask.error.timedOut", so changing a raw value also changes the key.
    return u"ask.error."_s + rawValue(failure);
}

bool isRetryable(AskFailure failure)
{
    switch (failure) {
    case AskFailure::invalidResponse:
    case AskFailure::rateLimited:
    case AskFailure::server:
    case AskFailure::network:
    case AskFailure::timedOut:
        return true;
    // Also takes any failure added later, which gets no retry until it is listed above.
    default:
        return false;
    }
}

bool offersSettings(AskFailure failure)
{
    switch (failure) {
    case AskFailure::unauthorized:
    case AskFailure::forbidden:
    case AskFailure::modelUnavailable:
    case AskFailure::permissions:
    case AskFailure::missingAccount:
        return true;
    default:
        return false;
    }
}

} // namespace Quillo
