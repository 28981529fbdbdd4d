#pragma once

#include "Backend/KeychainStoreError.h"
#include "Backend/QuilloCloudCredentialError.h"
#include "Support/Result.h"

#include <QString>

#include <optional>
#include <variant>

namespace Quillo {

// Why no usable account token could be had: the keychain failed, or nobody is signed in.
using RequiredAuthTokenError = std::variant<KeychainStoreError, QuilloCloudCredentialError>;

// Where the model keeps the signed-in user's account token between launches. Every operation
// is synchronous.
class AuthTokenStoring
{
public:
    virtual ~AuthTokenStoring() = default;

    // The token exactly as stored, or nothing when none is stored.
    virtual Result<std::optional<QString>, KeychainStoreError> readAuthToken() = 0;
    // Afterwards the store holds exactly `token`.
    virtual std::optional<KeychainStoreError> saveAuthToken(const QString &token) = 0;
    // Afterwards no token is stored; deleting an absent token succeeds.
    virtual std::optional<KeychainStoreError> deleteAuthToken() = 0;
    // The program is quitting: the call waiting now and every later one end at once, failing.
    // Any thread. A store whose calls never wait has nothing to end.
    virtual void stopWaiting() { }

    // The stored token, untrimmed, when it holds more than white space and newlines; otherwise
    // `missingAccount`. A read error passes through unchanged.
    Result<QString, RequiredAuthTokenError> requiredAuthToken();
};

} // namespace Quillo
