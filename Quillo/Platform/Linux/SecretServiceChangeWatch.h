#pragma once

#include <QDBusServiceWatcher>
#include <QObject>

#include <atomic>

class QDBusMessage;

namespace Quillo {

// Counts what the Secret Service announces on the session bus: an item created, changed or
// deleted, a collection's properties changed (locked, unlocked), a collection created, changed or
// deleted, and the service itself starting or going. Any change, made by this program or any
// other, raises the count. Made on a thread with an event loop (the UI thread), which learns of
// the announcements; the count is read from any thread.
class SecretServiceChangeWatch final : public QObject
{
    Q_OBJECT

public:
    SecretServiceChangeWatch();

    // False when the session bus could not be asked for the announcements: nothing is counted.
    bool isWatching() const { return watching; }
    quint64 changes() const { return count.load(); }

private Q_SLOTS:
    void announced(const QDBusMessage &message);

private:
    void changed();

    QDBusServiceWatcher owner;
    std::atomic<quint64> count = 0;
    bool watching = false;
};

} // namespace Quillo
