#pragma once

#include "Platform/SocketSendBuffers.h"

namespace Quillo {

// Finds the process's TCP sockets among its open file descriptors (/proc/self/fd), told apart by
// their inodes, and sets their SO_SNDBUF.
class ProcSocketSendBuffers final : public SocketSendBuffers
{
public:
    Snapshot openConnections() const override;
    void limitNewConnections(const Snapshot &before, quint16 peerPort, int bytes) override;
};

} // namespace Quillo
