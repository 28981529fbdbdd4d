#pragma once

#include "Platform/LaunchRequest.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace Quillo {

// Keeps one running Quillo per user. The running instance holds an exclusive lock on a file in
// the user's private runtime folder for as long as it lives, and listens on a local socket beside
// it; a later start hands its launch request over that socket and ends. The socket is replaced
// only by a start that holds the lock, so never while an instance lives. Both ends accept only a
// peer that runs as the same user (its credentials are read from the socket, not taken from
// anything it sends).
//
// On the wire: a 4-byte big-endian length, then the request's encoded form; the running
// instance answers one byte once it has taken the request.
class LocalInstanceChannel : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        // This process now receives the launches that follow.
        listening,
        // A running instance took the request: this process should end.
        forwarded,
        // An instance runs but did not take the request (it did not answer in time, it runs as
        // someone else, or the request is too large to send): this process should end with a
        // failure, leaving that instance as it is.
        undelivered,
        // Neither was possible (no private folder, or the socket could not be made); the
        // program runs on its own.
        unavailable,
    };

    // `folder`: the user's private runtime folder. `user`: whom peers must run as.
    explicit LocalInstanceChannel(QString folder, uid_t user, QObject *parent = nullptr);
    ~LocalInstanceChannel() override;

    // Hands `request` to a running instance, or becomes the running instance when there is
    // none; blocks for at most a few seconds, before the event loop runs.
    Claim claim(const LaunchRequest &request);

    // The largest encoded request a later start sends: a request is a handful of URLs, and
    // anything far larger is not ours.
    static constexpr qsizetype maximumRequestBytes = 64 * 1024;

    // What a peer has sent so far, read as one request on the wire.
    struct Frame
    {
        enum class State { incomplete, invalid, complete };

        State state = State::incomplete;
        // When complete: the request, and how many bytes its frame took.
        LaunchRequest request;
        qsizetype length = 0;
    };
    static QByteArray frame(const LaunchRequest &request);
    // Never reads more than one frame's largest size.
    static Frame readFrame(QByteArrayView received);

    QString socketPath() const;

Q_SIGNALS:
    // A later start's request, on the thread that made the channel.
    void requestReceived(const LaunchRequest &request);

private:
    enum class Delivery { taken, noListener, failed };

    Delivery forward(const LaunchRequest &request);
    bool listen();
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QString folder;
    uid_t user;
    // The instance lock, held while open; -1 before a claim.
    int lockDescriptor = -1;
    QLocalServer *server = nullptr;
};

} // namespace Quillo
