/*
 * Reads, saves and deletes the account token through a SecretStoring, using the same service and
 * account pair for each call so that all three reach one item. The store's status comes back
 * either as success or as a KeychainStoreError carrying its number. A missing item is no error:
 * reading gives an empty optional, and deleting counts as done.
 */
#include "Backend/KeychainStore.h"

#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Platform/SecretStoring.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace Quillo {

KeychainStore::KeychainStore(
    SecretStoring &secrets, const QuilloBackendRuntimeConfiguration &configuration)
    : authAccount(u"pocketbase-auth-token"_s)
    , authService(configuration.authKeychainService)
    , secrets(secrets)
{ }

// The parameter is moved into `kept` first, and the reference is then bound through `kept`, not
// through the emptied parameter. This relies on the header declaring `kept` before `secrets`,
// since members are initialized in declaration order.
KeychainStore::KeychainStore(std::shared_ptr<SecretStoring> secrets,
    const QuilloBackendRuntimeConfiguration &configuration)
    : authAccount(u"pocketbase-auth-token"_s)
    , authService(configuration.authKeychainService)
    , kept(std::move(secrets))
    , secrets(*kept)
{ }

Result<std::optional<QString>, KeychainStoreError> KeychainStore::readAuthToken()
{
    const Result<QByteArray, SecretStoreStatus> read = secrets.read(authService, authAccount);
    if (!read) {
        if (read.error() == SecretStoreStatus::itemNotFound)
            return std::optional<QString>();
        return KeychainStoreError::unexpectedStatus(statusCode(read.error()));
    }
    // Strict decoding: a value that is not UTF-8 is reported, never repaired, and stays stored;
    // a leading byte-order mark is part of the token.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder does its work during this conversion to QString, so hasError() tells something
    // about the value only afterwards.
    const QString token = decoder(read.value());
    if (decoder.hasError())
        return KeychainStoreError::invalidData();
    return std::optional<QString>(token);
}

std::optional<KeychainStoreError> KeychainStore::saveAuthToken(const QString &token)
{
    const SecretStoreStatus status = secrets.write(authService, authAccount, token.toUtf8());
    if (status == SecretStoreStatus::success)
        return std::nullopt;
    return KeychainStoreError::unexpectedStatus(statusCode(status));
}

std::optional<KeychainStoreError> KeychainStore::deleteAuthToken()
{
    const SecretStoreStatus status = secrets.remove(authService, authAccount);
    // An item that is already gone is the wanted end state, so deleting twice succeeds both times.
    if (status == SecretStoreStatus::success || status == SecretStoreStatus::itemNotFound)
        return std::nullopt;
    return KeychainStoreError::unexpectedStatus(statusCode(status));
}

void KeychainStore::stopWaiting()
{
    secrets.stopWaiting();
}

} // namespace Quillo
