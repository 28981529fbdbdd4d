#pragma once

#include "History/HistoryInstallationIdentifying.h"

#include <memory>

namespace Quillo {

class SecretStoring;

// Keeps one random identifier per account in the keychain: service `service`, account
// "installation-" + the account id, value the identifier's UTF-8 bytes. The first call for an
// account makes a lower-case UUID; later calls return the stored text unchanged. Nothing ever
// deletes an item.
class HistoryInstallationIdentityStore final : public HistoryInstallationIdentifying
{
public:
    HistoryInstallationIdentityStore(SecretStoring &secrets, QString service);
    // Keeps `secrets` as long as this store: a call on a worker may outlive its other owners.
    HistoryInstallationIdentityStore(std::shared_ptr<SecretStoring> secrets, QString service);

    const QString service;

    Result<QString, KeychainStoreError> installationID(const QString &userID) override;

private:
    std::shared_ptr<SecretStoring> kept;
    SecretStoring &secrets;
};

} // namespace Quillo
