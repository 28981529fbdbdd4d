/*
 * Maps each reason a sign-in or account-deletion call can fail to the key of its localized text,
 * with one overload per enum and no shared state.
 */
#include "Backend/QuilloAccountError.h"

using namespace Qt::StringLiterals;

namespace Quillo {

QString localizationKey(QuilloAccountError error)
{
    switch (error) {
    case QuilloAccountError::unauthorized:
        return u"account.error.unauthorized"_s;
    case QuilloAccountError::forbidden:
        return u"account.error.forbidden"_s;
    case QuilloAccountError::network:
        return u"account.error.network"_s;
    case QuilloAccountError::server:
        return u"account.error.server"_s;
    case QuilloAccountError::invalidResponse:
        return u"account.error.invalid_response"_s;
    }
    // Reached when the value matches no enumerator, for example after a cast from an integer. The
    // switch has no default label, so compilers that check enum switches can point here when an
    // enumerator is added.
    return u"account.error.invalid_response"_s;
}

// Reasons named alike in both enums, such as network, still get separate deletion keys.
QString localizationKey(QuilloAccountDeletionError error)
{
    switch (error) {
    case QuilloAccountDeletionError::invalidVerification:
        return u"account.deletion.error.invalid_verification"_s;
    case QuilloAccountDeletionError::rateLimited:
        return u"account.deletion.error.rate_limited"_s;
    case QuilloAccountDeletionError::network:
        return u"account.deletion.error.network"_s;
    case QuilloAccountDeletionError::unavailable:
        return u"account.deletion.error.unavailable"_s;
    case QuilloAccountDeletionError::sessionExpired:
        return u"account.deletion.error.session_expired"_s;
    case QuilloAccountDeletionError::invalidResponse:
        return u"account.deletion.error.invalid_response"_s;
    }
    return u"account.deletion.error.invalid_response"_s;
}

} // namespace Quillo
