/*
 * Keeps secrets in a map keyed by service and account together, so the same account under two
 * services is two items. Each operation consults its own failure switch before it touches the map.
 */
#include "Fakes/InMemorySecretStore.h"

namespace Quillo {

Result<QByteArray, SecretStoreStatus> InMemorySecretStore::read(
    const QString &service, const QString &account)
{
    // The switch wins over the lookup, so even an absent item reports the chosen status instead of
    // itemNotFound.
    if (readFailure)
        return *readFailure;
    const auto found = stored.constFind({service, account});
    if (found == stored.cend())
        return SecretStoreStatus::itemNotFound;
    return *found;
}

SecretStoreStatus InMemorySecretStore::write(
    const QString &service, const QString &account, const QByteArray &secret)
{
    if (writeFailure)
        return *writeFailure;
    // Replaces the secret already held under the same pair.
    stored.insert({service, account}, secret);
    return SecretStoreStatus::success;
}

SecretStoreStatus InMemorySecretStore::remove(const QString &service, const QString &account)
{
    if (removeFailure)
        return *removeFailure;
    // The map returns how many items it removed, 1 or 0, so removing the same item twice gives
    // success, then itemNotFound.
    return stored.remove({service, account}) > 0 ? SecretStoreStatus::success
                                                 : SecretStoreStatus::itemNotFound;
}

void InMemorySecretStore::seed(
    const QString &service, const QString &account, const QByteArray &secret)
{
    stored.insert({service, account}, secret);
}

} // namespace Quillo
