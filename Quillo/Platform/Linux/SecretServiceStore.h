#pragma once

#include "Platform/SecretStoring.h"
#include "Support/HelperProgram.h"

#include <chrono>

namespace Quillo {

// Generic passwords as items of the freedesktop Secret Service (gnome-keyring, KWallet), kept
// through the keychain program (KeychainProgram/), which this store starts for each call: the
// program that waits never maps libsecret. An item has exactly the attributes "service" and
// "account", so `secret-tool lookup service S account A` finds ours and `secret-tool store` can
// seed one; new items go to the default collection. Nothing is ever kept anywhere else, and the
// secret passes only through the socket between this process and the keychain program.
//
// Every call waits for the program, which blocks on D-Bus, and on the user when a locked keyring
// asks to be unlocked: never call it on the UI thread. A program that has not answered and exited
// within the answer limit (a hung service, an unlock prompt left open), or when the program quits
// (stopWaiting), is killed and the call ends with `notResponding`. A missing keychain program is
// `programMissing`; one that fails without answering, a failure.
class SecretServiceStore final : public SecretStoring
{
public:
    // How long a call waits for the keychain program.
    static constexpr std::chrono::seconds defaultAnswerLimit = answerLimit;

    // The installed keychain program.
    SecretServiceStore();
    // Tries the paths in order; the first that starts is the keychain program.
    explicit SecretServiceStore(
        QStringList programPaths, std::chrono::milliseconds answerLimit = defaultAnswerLimit);
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore &) = delete;
    SecretServiceStore &operator=(const SecretServiceStore &) = delete;

    Result<QByteArray, SecretStoreStatus> read(
        const QString &service, const QString &account) override;
    SecretStoreStatus write(
        const QString &service, const QString &account, const QByteArray &secret) override;
    SecretStoreStatus remove(const QString &service, const QString &account) override;
    void stopWaiting() override;

private:
    bool isStopped() const;

    // The status, then for a read the secret.
    Result<QByteArray, SecretStoreStatus> ask(char operation, const QString &service,
        const QString &account, const QByteArray &secret = {}) const;

    const HelperProgram program;
    const std::chrono::milliseconds answerLimit;
    // Readable from stopWaiting() on: every wait on the program ends.
    const int stopSignal;
};

} // namespace Quillo
