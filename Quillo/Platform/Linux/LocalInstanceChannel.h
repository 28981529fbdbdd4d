#pragma once

#include "Platform/LaunchRequest.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace Quillo {

// Keeps one running Quillo per user. The first start listens on a local socket in the user's
// private runtime folder; a later start hands its launch request over that socket and ends.
// Both ends accept only a peer that runs as the same user (its credentials are read from the
// socket, not taken from anything it sends).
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

    QString socketPath() const;

Q_SIGNALS:
    // A later start's request, on the thread that made the channel.
    void requestReceived(const LaunchRequest &request);

private:
    bool forward(const LaunchRequest &request);
    bool listen();
    void acceptConnections();
    void readRequest(QLocalSocket *socket);

    QString folder;
    uid_t user;
    QLocalServer *server = nullptr;
};

} // namespace Quillo
