/*
 * Gives a send buffer size to the TCP connections opened since a snapshot. The caller takes
 * openConnections first, lets the new connections be made, and then passes the snapshot to
 * limitNewConnections, which walks the descriptors again and skips the sockets it already held.
 * Nothing is kept between the two calls.
 */
#include "Platform/Linux/ProcSocketSendBuffers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace Quillo {

namespace {

// The inode identifies the socket itself, whereas a descriptor number is reused after a close.
struct OpenSocket
{
    int descriptor;
    quint64 inode;
};

// The TCP sockets among the process's file descriptors, calling `visit` with each.
template<typename Visit>
void forEachTcpSocket(Visit visit)
{
    const std::unique_ptr<DIR, decltype(&closedir)> folder(opendir("/proc/self/fd"), &closedir);
    if (!folder)
        return;
    // Reading the folder opens a descriptor that is listed too, so it is skipped along with "."
    // and "..", which do not parse as numbers.
    const int own = dirfd(folder.get());
    while (const dirent *entry = readdir(folder.get())) {
        char *end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || descriptor == own)
            continue;
        struct stat status
        { };
        // Another thread may have closed the descriptor since it was listed; it then fails here
        // and is passed over.
        if (fstat(int(descriptor), &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        int protocol = 0;
        socklen_t length = sizeof(protocol);
        if (getsockopt(int(descriptor), SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0
            || protocol != IPPROTO_TCP)
            continue;
        visit(OpenSocket {int(descriptor), quint64(status.st_ino)});
    }
}

// The port of the peer a connected socket talks to; 0 while it is not connected.
quint16 peerPort(int descriptor)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (getpeername(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

} // namespace

SocketSendBuffers::Snapshot ProcSocketSendBuffers::openConnections() const
{
    Snapshot open;
    forEachTcpSocket([&open](const OpenSocket &socket) { open.insert(socket.inode); });
    return open;
}

void ProcSocketSendBuffers::limitNewConnections(const Snapshot &before, quint16 port, int bytes)
{
    forEachTcpSocket([&](const OpenSocket &socket) {
        // An unconnected socket reports port 0, so it never matches a nonzero port.
        if (before.contains(socket.inode) || peerPort(socket.descriptor) != port)
            return;
        setsockopt(socket.descriptor, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
    });
}

} // namespace Quillo
