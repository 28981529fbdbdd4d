#pragma once

#include <QObject>

class QNetworkReply;

namespace Quillo {

// Tells each time a reply's bytes move, in either direction, and when the reply ends: what
// starts a request's idle time-out again.
class TransferActivity final : public QObject
{
    Q_OBJECT

public:
    // Every upload step is reported only when the request asked Qt for all of them
    // (EmitAllUploadProgressSignalsAttribute); Qt reports them ten times a second at most
    // otherwise.
    explicit TransferActivity(QNetworkReply &reply);

Q_SIGNALS:
    // Bytes of the request went out, bytes of the reply came in, or the reply finished.
    void happened();
};

} // namespace Quillo
