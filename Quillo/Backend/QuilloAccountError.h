#pragma once

#include <QString>

namespace Quillo {

// Why a sign-in call (transaction, code exchange, session refresh) failed.
enum class QuilloAccountError {
    unauthorized,
    forbidden,
    network,
    server,
    invalidResponse,
};

QString localizationKey(QuilloAccountError error);

// Why an account-deletion call (deletion code, delete) failed.
enum class QuilloAccountDeletionError {
    invalidVerification,
    rateLimited,
    network,
    unavailable,
    sessionExpired,
    invalidResponse,
};

QString localizationKey(QuilloAccountDeletionError error);

} // namespace Quillo
