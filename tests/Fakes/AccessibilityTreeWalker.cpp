/*
 * Walks this process's accessibility tree in a loop from a thread of its own, as a load on the
 * bridge while a test runs. The thread first finds the accessibility bus, then looks for this
 * process among the registered applications, and then walks from its root until told to stop. Test
 * and thread share only atomics: `stopping` goes to the thread, while `failed`, `walks` and
 * `objects` come back. The bridge needs the main thread's event loop, so waiting for a walk or for
 * the end has to keep that loop running.
 */
#include "Fakes/AccessibilityTreeWalker.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const QString walkerAccessible = u"org.a11y.atspi.Accessible"_s;

// One blocking call of the walker's thread; none when it failed.
std::optional<QList<QVariant>> callOnBus(const QDBusConnection &bus, const QString &service,
    const QString &path, const QString &interface, const QString &method,
    const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, hangLimitMsecs);
    // A reply without arguments comes back as an empty list, not as none, so callers check for
    // both before taking the first argument.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

// Reads one object as a screen reader's review mode does, then the objects below it; returns how
// many were read.
int walkObject(const QDBusConnection &bus, const QString &service, const QString &path, int depth,
    const std::atomic<bool> &stopping)
{
    // Checked at every object, so a stop cuts the walk short: the remaining objects add 0 and the
    // recursion unwinds.
    if (stopping.load())
        return 0;
    callOnBus(bus, service, path, walkerAccessible, u"GetRoleName"_s);
    callOnBus(bus, service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
        {walkerAccessible, u"Name"_s});
    callOnBus(bus, service, path, walkerAccessible, u"GetState"_s);
    callOnBus(
        bus, service, path, u"org.a11y.atspi.Component"_s, u"GetExtents"_s, {QVariant(uint(0))});
    // The object counts as read whether or not its calls were answered. A parent with two
    // childless children returns 3.
    int read = 1;
    // Limits the recursion in a tree that is very deep or loops back on itself.
    if (depth > 40)
        return read;
    if (const auto children = callOnBus(bus, service, path, walkerAccessible, u"GetChildren"_s);
        children && !children->isEmpty()) {
        for (const auto &[childService, childPath] :
            accessibilityReferences(children->constFirst()))
            read += walkObject(bus, childService, childPath, depth + 1, stopping);
    }
    return read;
}

} // namespace

AccessibilityTreeWalker::AccessibilityTreeWalker()
{
    // Starting the thread here is sound because the class is final and its atomics are initialised
    // before this body runs.
    start();
}

AccessibilityTreeWalker::~AccessibilityTreeWalker()
{
    stopping = true;
    // The thread may be waiting for an answer from this thread, so events are processed until it
    // ends. wait() then makes sure it is gone before the members it uses are destroyed.
    processEventsUntil([this] { return isFinished(); });
    wait();
}

bool AccessibilityTreeWalker::waitForWholeWalk()
{
    // The walk under way may have read part of the tree before this call: the next one reads all
    // of it after.
    const int after = walks.load() + 2;
    // With 3 walks finished the target is 5: the fourth may be half done, the fifth starts after
    // the call. `failed` ends the wait early when there will be no walks.
    processEventsUntil([&] { return walks.load() >= after || failed.load(); });
    return walks.load() >= after;
}

void AccessibilityTreeWalker::run()
{
    const QString connectionName = u"quillo-test-tree-walker"_s;
    {
        // Both connections live in this inner scope, so their handles are gone before the names
        // are disconnected below.
        const QDBusConnection session
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName + u"-s"_s);
        const auto address = callOnBus(
            session, u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s);
        // Without an address this names a connection that was never opened. It reports itself as
        // not connected, so the search is skipped and the walker ends as failed.
        const QDBusConnection bus = address && !address->isEmpty()
            ? QDBusConnection::connectToBus(address->constFirst().toString(), connectionName)
            : QDBusConnection(connectionName);
        QString service;
        QString root;
        while (bus.isConnected() && service.isEmpty() && !stopping.load()) {
            // The registry lists this process once its first window has shown.
            const auto applications = callOnBus(bus, u"org.a11y.atspi.Registry"_s,
                u"/org/a11y/atspi/accessible/root"_s, walkerAccessible, u"GetChildren"_s);
            for (const auto &[candidate, path] : applications && !applications->isEmpty()
                    ? accessibilityReferences(applications->constFirst())
                    : QList<std::pair<QString, QString>> {}) {
                // The registry lists applications by bus name only. Asking the bus for the process
                // id behind each name tells this process from the others on the desktop.
                const auto process
                    = callOnBus(bus, u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                        u"org.freedesktop.DBus"_s, u"GetConnectionUnixProcessID"_s, {candidate});
                if (process && !process->isEmpty()
                    && process->constFirst().toUInt() == uint(::getpid())) {
                    service = candidate;
                    root = path;
                }
            }
            if (service.isEmpty())
                QThread::msleep(50);
        }
        // Reached without a service when the bus is not connected or the walker was stopped during
        // the search.
        if (service.isEmpty()) {
            failed = true;
        } else {
            while (!stopping.load()) {
                // Added before the walk is counted, so once waitForWholeWalk() returns true,
                // objectsRead() includes the walk it waited for.
                objects += walkObject(bus, service, root, 0, stopping);
                ++walks;
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    QDBusConnection::disconnectFromBus(connectionName + u"-s"_s);
}

} // namespace Quillo
