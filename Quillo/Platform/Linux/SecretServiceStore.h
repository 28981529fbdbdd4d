#pragma once

#include "Platform/SecretStoring.h"

namespace Quillo {

// Generic passwords as items of the freedesktop Secret Service (gnome-keyring, KWallet) through
// libsecret's synchronous calls. An item has exactly the attributes "service" and "account", so
// `secret-tool lookup service S account A` finds ours and `secret-tool store` can seed one; new
// items go to the default collection. Nothing is ever kept anywhere else.
//
// Every call blocks on D-Bus, and on the user when a locked keyring asks to be unlocked, with no
// time limit of its own: never call it on the UI thread.
class SecretServiceStore final : public SecretStoring
{
public:
    Result<QByteArray, SecretStoreStatus> read(
        const QString &service, const QString &account) override;
    SecretStoreStatus write(
        const QString &service, const QString &account, const QByteArray &secret) override;
    SecretStoreStatus remove(const QString &service, const QString &account) override;
};

} // namespace Quillo
