#pragma once

#include "Platform/SecretStoring.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace Quillo {

// A keychain held in memory: one item per (service, account), written in place. Reads, writes
// and deletes can be made to fail with a chosen status (a locked keyring, a missing service),
// leaving the items untouched.
class InMemorySecretStore final : public SecretStoring
{
public:
    using Key = std::pair<QString, QString>; // service, account

    Result<QByteArray, SecretStoreStatus> read(
        const QString &service, const QString &account) override;
    SecretStoreStatus write(
        const QString &service, const QString &account, const QByteArray &secret) override;
    SecretStoreStatus remove(const QString &service, const QString &account) override;

    // Stores an item directly, bypassing the failure switches.
    void seed(const QString &service, const QString &account, const QByteArray &secret);
    const QMap<Key, QByteArray> &items() const { return stored; }

    // Each switch makes every following call of its kind fail with that status, until it is
    // set back to nothing.
    void setReadFailure(std::optional<SecretStoreStatus> status) { readFailure = status; }
    void setWriteFailure(std::optional<SecretStoreStatus> status) { writeFailure = status; }
    void setRemoveFailure(std::optional<SecretStoreStatus> status) { removeFailure = status; }

private:
    QMap<Key, QByteArray> stored;
    std::optional<SecretStoreStatus> readFailure;
    std::optional<SecretStoreStatus> writeFailure;
    std::optional<SecretStoreStatus> removeFailure;
};

} // namespace Quillo
