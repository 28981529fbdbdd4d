/*
 * Turns a KeychainStoreError into text for the user. Invalid data has one fixed sentence. A status
 * goes from its number back to a SecretStoreStatus, from there to a message key, and the
 * translated message is then filled into the general status text.
 */
#include "Backend/KeychainStoreError.h"

#include "Localization/L10n.h"
#include "Platform/SecretStoring.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// The secret store's message for a status, as the system would give it; nothing for a number
// the store never reports.
std::optional<QString> statusMessageKey(qint32 status)
{
    const std::optional<SecretStoreStatus> known = secretStoreStatus(status);
    if (!known)
        return std::nullopt;
    switch (*known) {
    // Success has no failure message, so it ends in the same unknown text as an unrecognized
    // number.
    case SecretStoreStatus::success:
        return std::nullopt;
    case SecretStoreStatus::itemNotFound:
        return u"error.keychain.status.item_not_found"_s;
    case SecretStoreStatus::locked:
        return u"error.keychain.status.locked"_s;
    case SecretStoreStatus::serviceUnavailable:
        return u"error.keychain.status.service_unavailable"_s;
    case SecretStoreStatus::failed:
        return u"error.keychain.status.failed"_s;
    case SecretStoreStatus::notResponding:
        return u"error.keychain.status.not_responding"_s;
    case SecretStoreStatus::programMissing:
        return u"error.keychain.status.program_missing"_s;
    }
    return std::nullopt;
}

} // namespace

QString localizationKey(const KeychainStoreError &error)
{
    switch (error.kind) {
    case KeychainStoreError::Kind::unexpectedStatus:
        return u"error.keychain.status"_s;
    case KeychainStoreError::Kind::invalidData:
        return u"error.keychain.invalid_data"_s;
    }
    // Reached only when `kind` holds a value outside its enumerators; the text is then that of a
    // status.
    return u"error.keychain.status"_s;
}

QString localizedDescription(const KeychainStoreError &error)
{
    if (error.kind == KeychainStoreError::Kind::invalidData)
        return L10n::string(localizationKey(error));
    // For example, the number of `locked` gives "error.keychain.status.locked", whose text becomes
    // the one argument of "error.keychain.status". A number without a key uses
    // "error.keychain.unknown".
    const QString message
        = L10n::string(statusMessageKey(error.status).value_or(u"error.keychain.unknown"_s));
    return L10n::format(localizationKey(error), {message});
}

} // namespace Quillo
