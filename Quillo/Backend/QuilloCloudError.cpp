/*
 * Turns each backend failure into the key of a message for the user, drawn from both the account
 * and the Ask texts.
 */
#include "Backend/QuilloCloudError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(QuilloCloudError error)
{
    switch (error) {
    case QuilloCloudError::unauthorized:
        return u"account.error.unauthorized"_s;
    case QuilloCloudError::forbidden:
        return u"account.error.forbidden"_s;
    // A duplicate has no message of its own and reads as an invalid response.
    case QuilloCloudError::duplicate:
    case QuilloCloudError::invalidResponse:
        return u"account.error.invalid_response"_s;
    case QuilloCloudError::rateLimited:
        return u"ask.error.rateLimited"_s;
    case QuilloCloudError::unavailable:
        return u"account.error.network"_s;
    case QuilloCloudError::timedOut:
        return u"ask.error.timedOut"_s;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace Quillo
