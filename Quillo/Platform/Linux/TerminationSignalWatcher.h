#pragma once

#include <QObject>

class QSocketNotifier;

namespace Quillo {

// Turns SIGTERM and SIGINT into a Qt signal on the thread that made the watcher, so that the
// application shuts down through its normal quit path instead of dying inside a signal handler.
// The handler only writes a byte to a socket pair (the one async-signal-safe thing it may do);
// the event loop reads it. One watcher per process.
class TerminationSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readPendingSignal();

    QSocketNotifier *notifier = nullptr;
};

} // namespace Quillo
