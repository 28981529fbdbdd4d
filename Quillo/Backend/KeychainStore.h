#pragma once

#include "Backend/AuthTokenStoring.h"

#include <QString>

#include <memory>

namespace Quillo {

class SecretStoring;
struct QuilloBackendRuntimeConfiguration;

// The account token as one generic password in the user's keychain: service from the runtime
// configuration, account "pocketbase-auth-token", value the token's UTF-8 bytes and nothing else.
// Calls block on the keychain (and on the user, when it asks to be unlocked): run them off
// the UI thread.
class KeychainStore final : public AuthTokenStoring
{
public:
    KeychainStore(SecretStoring &secrets, const QuilloBackendRuntimeConfiguration &configuration);
    // Keeps `secrets` as long as this store: a call on a worker may outlive its other owners.
    KeychainStore(std::shared_ptr<SecretStoring> secrets,
        const QuilloBackendRuntimeConfiguration &configuration);

    const QString authAccount;
    const QString authService;

    Result<std::optional<QString>, KeychainStoreError> readAuthToken() override;
    std::optional<KeychainStoreError> saveAuthToken(const QString &token) override;
    std::optional<KeychainStoreError> deleteAuthToken() override;
    // Ends the waits of every call of the keychain's, also those of its other users.
    void stopWaiting() override;

private:
    std::shared_ptr<SecretStoring> kept;
    SecretStoring &secrets;
};

} // namespace Quillo
