/*
 * Builds a loopback listener and limits client send buffers so that little unread data fits in the
 * kernels. Segment and buffer sizes are set before listen(), because accepted sockets take theirs
 * from the listener.
 */
#include "Emulators/SmallBufferListener.h"

#include "Platform/Linux/ProcSocketSendBuffers.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillo {

int smallBufferListener()
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    const int segment = 536;
    const int receiveBuffer = 4096;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // The first failing call skips the rest, and the descriptor is closed before -1 is returned,
    // so the caller owns a descriptor only on success.
    if (::setsockopt(descriptor, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment) != 0
        || ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer)
            != 0
        || ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(descriptor, 16) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void limitClientSendBuffers(quint16 serverPort)
{
    ProcSocketSendBuffers().limitNewConnections({}, serverPort, 16 * 1024);
}

} // namespace Quillo
