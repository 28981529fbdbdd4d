#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>
#include <QVariant>

#include <memory>

namespace Quillo {

// A peer answering "org.freedesktop.DBus.Properties" Get at one object path as the test says:
// with `value`, with an error, or not at all until the test releases the calls it holds.
class PropertyStandIn final : public QDBusVirtualObject
{
public:
    enum class Answer { value, error, held };

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &) const override { return {}; }

    // The reply `answer` now gives to `call`.
    QDBusMessage reply(const QDBusMessage &call) const;

    Answer answer = Answer::held;
    QVariant value;
    QList<QDBusMessage> held;
};

// A message bus of the test's own (a dbus-daemon it starts and ends), where the stand-in owns
// `service` on one connection and the object under test uses another: a peer that hangs or
// fails is tried without touching the session's bus.
class PrivateMessageBus
{
public:
    PrivateMessageBus(const QString &service, const QString &path);
    ~PrivateMessageBus();

    PrivateMessageBus(const PrivateMessageBus &) = delete;
    PrivateMessageBus &operator=(const PrivateMessageBus &) = delete;

    // Whether the bus runs and the stand-in owns its name.
    bool isServing() const { return serving; }
    // The connection for the object under test.
    const QDBusConnection &client() const { return *clientConnection; }
    // Answers the calls held so far as the stand-in's `answer` now says.
    void releaseHeldCalls();

    PropertyStandIn standIn;

private:
    QProcess daemon;
    const QString peerName;
    const QString clientName;
    std::unique_ptr<QDBusConnection> peerConnection;
    std::unique_ptr<QDBusConnection> clientConnection;
    bool serving = false;
};

} // namespace Quillo
