#pragma once

#include "Support/Result.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace Quillo {

// How a secret-store operation ended. "Not found" stays apart from the failures, so that a
// locked keyring or a missing service is never taken for an absent item.
enum class SecretStoreStatus {
    success,
    // No item with that service and account exists (or none could be seen).
    itemNotFound,
    // The item or its keyring is locked and was not unlocked: the user dismissed the unlock
    // prompt, or none could be shown.
    locked,
    // No secret service answered.
    serviceUnavailable,
    // The service answered with any other failure.
    failed,
    // The service, or the program of ours that asks it, gave no answer in time; the request was
    // abandoned.
    notResponding,
    // The program of ours that asks the service is not installed.
    programMissing,
};

// The numeric status a keychain error carries for `status`, in the Security framework's
// numbering: 0, -25300 (item not found), -25308 (interaction not allowed), -25291 (no keychain
// available), -2070 (internal component failure), -25294 (no such keychain) for a missing
// program, and -25309, a number of the same range, for no answer in time.
qint32 statusCode(SecretStoreStatus status);
// The status behind a numeric status; nothing for numbers no store reports.
std::optional<SecretStoreStatus> secretStoreStatus(qint32 code);

// Generic passwords in the user's keychain, each identified by a service and an account name
// and holding bytes exactly as given. Every operation is synchronous and may wait for the
// user (an unlock prompt) or for the service: callers keep them off the UI thread.
class SecretStoring
{
public:
    // How long one call may wait for the keyring: time for the user to type a password into an
    // unlock prompt. A call still without an answer then ends with `notResponding`.
    static constexpr std::chrono::seconds answerLimit {30};

    virtual ~SecretStoring() = default;

    // The stored bytes; `itemNotFound` when there is no such item.
    virtual Result<QByteArray, SecretStoreStatus> read(
        const QString &service, const QString &account)
        = 0;
    // Adds the item, or replaces the bytes of the existing one in place.
    virtual SecretStoreStatus write(
        const QString &service, const QString &account, const QByteArray &secret)
        = 0;
    // `itemNotFound` when there was nothing to delete.
    virtual SecretStoreStatus remove(const QString &service, const QString &account) = 0;
    // The program is quitting: the call waiting now and every later one end at once with
    // `notResponding`. Any thread. A store whose calls never wait has nothing to end.
    virtual void stopWaiting() { }
};

} // namespace Quillo
