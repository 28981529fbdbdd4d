#pragma once

#include <QSet>
#include <QtGlobal>

namespace Quillo {

// The kernel's send buffers of this process's TCP connections. The system grows a connection's
// buffer to megabytes on a fast link, so that it takes a whole upload at once and the sender then
// hears nothing for as long as the bytes take to leave; with a small buffer, what the sender
// hands over follows what leaves. Any thread.
class SocketSendBuffers
{
public:
    // The TCP connections open at one moment, to tell those opened later.
    using Snapshot = QSet<quint64>;

    virtual ~SocketSendBuffers() = default;

    virtual Snapshot openConnections() const = 0;
    // Gives each TCP connection to `peerPort` that was opened since `before` a send buffer of
    // `bytes` (which the system may double for its own book-keeping); connections still being
    // made are left as they are.
    virtual void limitNewConnections(const Snapshot &before, quint16 peerPort, int bytes) = 0;
};

} // namespace Quillo
