#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace Quillo {

// A temporary key for one realtime speech session, leased from the backend. `apiKey` is a secret:
// it goes into the speech service's start request and nowhere else (never a log line).
struct SpeechSessionLease
{
    // The maximum session duration of every valid lease.
    static constexpr qint64 requiredMaxSessionDurationSeconds = 1800;

    QString apiKey;
    QDateTime expiresAt;
    // Every valid lease has 1800.
    qint64 maxSessionDurationSeconds = 0;

    bool operator==(const SpeechSessionLease &) const = default;
};

} // namespace Quillo
