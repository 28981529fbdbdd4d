#pragma once

#include "Platform/SecretStoring.h"
#include "Support/HelperProgram.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace Quillo {

class SecretServiceChangeWatch;

// Generic passwords as items of the freedesktop Secret Service (gnome-keyring, KWallet), kept
// through the keychain program (KeychainProgram/), which this store starts for each call it asks
// the service: the program that waits never maps libsecret. An item has exactly the attributes
// "service" and "account", so `secret-tool lookup service S account A` finds ours and
// `secret-tool store` can seed one; new items go to the default collection. Nothing is ever
// written anywhere else, and the secret passes only through the socket between this process and
// the keychain program.
//
// Every call waits for the program, which blocks on D-Bus, and on the user when a locked keyring
// asks to be unlocked: never call it on the UI thread. A program that has not answered and exited
// within the answer limit (a hung service, an unlock prompt left open), or when the program quits
// (stopWaiting), is killed and the call ends with `notResponding`. A missing keychain program is
// `programMissing`; one that fails without answering, a failure.
//
// What a read learnt (the bytes, or that there is no such item) is kept in memory and answers the
// next reads of that item, until anything in the Secret Service changes: a change of this store's,
// or one it announces on the session bus (another program's, a keyring locked), which the watch
// made with the store learns on the thread that made it. A change made by another program is thus
// seen once that thread has taken its announcement. Without the session bus's announcements every
// read asks the service. Failures are never kept.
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
    // What read learns of each item, as of one count of changes.
    struct Known
    {
        quint64 changes = 0;
        QHash<std::pair<QString, QString>, Result<QByteArray, SecretStoreStatus>> items;
    };

    bool isStopped() const;
    // The Secret Service's changes so far: those announced and those this store made.
    quint64 changes() const;
    std::optional<Result<QByteArray, SecretStoreStatus>> known(
        const QString &service, const QString &account);
    void learn(quint64 changesBefore, const QString &service, const QString &account,
        const Result<QByteArray, SecretStoreStatus> &read);
    // Counted as the change starts and again as it ends, so that no read made meanwhile is kept.
    SecretStoreStatus change(char operation, const QString &service, const QString &account,
        const QByteArray &secret = {});

    // The status, then for a read the secret.
    Result<QByteArray, SecretStoreStatus> ask(char operation, const QString &service,
        const QString &account, const QByteArray &secret = {}) const;

    const HelperProgram program;
    const std::chrono::milliseconds answerLimit;
    // Readable from stopWaiting() on: every wait on the program ends.
    const int stopSignal;
    // Goes on the thread that made it.
    std::unique_ptr<SecretServiceChangeWatch> watch;
    std::atomic<quint64> ownChanges = 0;
    std::mutex knownMutex;
    Known knownItems;
};

} // namespace Quillo
