#pragma once

#include <QString>

namespace Quillo {

// A signed-in account as the backend describes it. `name` and `initials` are never empty.
struct QuilloAccountSession
{
    // Sent as "Authorization" on later calls and kept in the Keychain; never logged.
    QString token;
    QString userID;
    QString email;
    bool verified = false;
    QString name;
    QString initials;

    bool operator==(const QuilloAccountSession &) const = default;
};

} // namespace Quillo
