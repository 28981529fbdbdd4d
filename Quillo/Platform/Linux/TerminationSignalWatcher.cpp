/*
 * Catches SIGTERM and SIGINT with a handler that writes the signal's number into a socket pair,
 * and emits terminationRequested when the event loop finds the other end readable. The sockets are
 * shared by the process because a handler receives no object.
 */
#include "Platform/Linux/TerminationSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillo {

namespace {

// -1 means that no watcher exists; the destructor restores it so that another can be made.
int signalSockets[2] = {-1, -1};
constexpr int watchedSignals[] = {SIGTERM, SIGINT};

void forwardSignal(int signalNumber)
{
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject *parent) : QObject(parent)
{
    Q_ASSERT(signalSockets[0] == -1);
    // Non-blocking, so a full socket cannot hang the handler and the read loop ends when it is
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        qFatal("cannot create the termination signal socket pair");

    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(
        notifier, &QSocketNotifier::activated, this, &TerminationSignalWatcher::readPendingSignal);

    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    // The handlers go first, so that no signal writes to a closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int signalNumber : watchedSignals)
        ::sigaction(signalNumber, &action, nullptr);
    delete notifier;
    for (int &socket : signalSockets) {
        ::close(socket);
        socket = -1;
    }
}

void TerminationSignalWatcher::readPendingSignal()
{
    unsigned char byte = 0;
    while (::read(signalSockets[1], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

} // namespace Quillo
