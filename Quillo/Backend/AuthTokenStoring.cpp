#include "Backend/AuthTokenStoring.h"

#include "Support/Unicode.h"

namespace Quillo {

Result<QString, RequiredAuthTokenError> AuthTokenStoring::requiredAuthToken()
{
    const Result<std::optional<QString>, KeychainStoreError> read = readAuthToken();
    if (!read)
        return read.error();
    const std::optional<QString> &token = read.value();
    // Trimmed only to test for blankness; the token is returned as stored.
    if (!token || Unicode::trimmed(*token).isEmpty())
        return QuilloCloudCredentialError::missingAccount;
    return *token;
}

} // namespace Quillo
