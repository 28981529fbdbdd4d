#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillo {

// Why the keychain token store could not read, save or delete its item.
struct KeychainStoreError
{
    enum class Kind {
        // The secret store returned the status in `status`.
        unexpectedStatus,
        // The item exists but its value is not valid UTF-8.
        invalidData,
    };

    Kind kind = Kind::unexpectedStatus;
    qint32 status = 0;

    static KeychainStoreError unexpectedStatus(qint32 status)
    {
        return {Kind::unexpectedStatus, status};
    }
    static KeychainStoreError invalidData() { return {Kind::invalidData, 0}; }

    bool operator==(const KeychainStoreError &) const = default;
};

QString localizationKey(const KeychainStoreError &error);
// For a status, the store's own message for it is filled into the status text; the number
// itself is never shown.
QString localizedDescription(const KeychainStoreError &error);

} // namespace Quillo
