/*
 * Looks up an account's stored identifier and, when the store has none, makes one and writes it
 * before returning it; other failures become errors.
 */
#include "History/HistoryInstallationIdentityStore.h"

#include "Platform/SecretStoring.h"

#include <QStringDecoder>
#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

HistoryInstallationIdentityStore::HistoryInstallationIdentityStore(
    SecretStoring &secrets, QString service)
    : service(std::move(service)), secrets(secrets)
{ }

// `secrets` is bound to what `kept` holds, so `kept` must stay declared before it: members are
// initialised in declaration order.
HistoryInstallationIdentityStore::HistoryInstallationIdentityStore(
    std::shared_ptr<SecretStoring> secrets, QString service)
    : service(std::move(service)), kept(std::move(secrets)), secrets(*kept)
{ }

Result<QString, KeychainStoreError> HistoryInstallationIdentityStore::installationID(
    const QString &userID)
{
    const QString account = u"installation-"_s + userID;
    const auto stored = secrets.read(service, account);
    if (stored) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(stored.value());
        // Undecodable or empty text is an error; the item stays as it is.
        if (decoder.hasError() || text.isEmpty())
            return KeychainStoreError::unexpectedStatus(0);
        return text;
    }
    // Only a missing item leads on to making one: after another failure the account may already
    // have an identifier, and a second would differ from it.
    if (stored.error() != SecretStoreStatus::itemNotFound)
        return KeychainStoreError::unexpectedStatus(statusCode(stored.error()));

    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const SecretStoreStatus added = secrets.write(service, account, made.toUtf8());
    if (added != SecretStoreStatus::success)
        return KeychainStoreError::unexpectedStatus(statusCode(added));
    return made;
}

} // namespace Quillo
