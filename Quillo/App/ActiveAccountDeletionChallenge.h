#pragma once

#include <QDateTime>
#include <QString>

namespace Quillo {

// The deletion code the backend e-mailed last: the challenge it answers, until when it is
// accepted and from when another may be asked for, both on the local clock.
struct ActiveAccountDeletionChallenge
{
    QString id;
    QDateTime expiresAt;
    QDateTime retryAt;

    bool operator==(const ActiveAccountDeletionChallenge &) const = default;
};

} // namespace Quillo
