#pragma once

#include "Backend/KeychainStoreError.h"
#include "Support/Result.h"

#include <QString>

namespace Quillo {

// This installation's identifier for an account, sent with every history upload. Synchronous;
// main thread only.
class HistoryInstallationIdentifying
{
public:
    virtual ~HistoryInstallationIdentifying() = default;

    virtual Result<QString, KeychainStoreError> installationID(const QString &userID) = 0;
};

} // namespace Quillo
