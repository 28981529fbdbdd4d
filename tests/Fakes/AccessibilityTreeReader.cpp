/*
 * Loads this process's accessibility bridge with a reader's calls while a test keeps using the
 * windows. One way is a thread that walks the tree over its own bus connection and shares only
 * atomic flags and counters with the test; the other is a separate process that presses Tab and
 * reports on its output. In both, the bridge answers from the main thread, so the waiting
 * functions here run the event loop instead of blocking.
 */
#include "Fakes/AccessibilityTreeReader.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const QString readerAccessible = u"org.a11y.atspi.Accessible"_s;

// A blocking call from the reader's thread; its reply's arguments, or none for an error (an
// element gone meanwhile answers with one).
std::optional<QList<QVariant>> readerCall(AccessibilityTreeReader::State &state,
    const QDBusConnection &bus, const QString &service, const QString &path,
    const QString &interface, const QString &method, const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, hangLimitMsecs);
    // Errors and timeouts count as well, so a waiting test moves on even when elements vanish
    // during the walk.
    ++state.answers;
    // An empty reply is treated like an error, which lets callers take the first argument
    // unchecked.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments();
}

// Reads an element, then its children depth first. The answers about the element itself are
// dropped: making the bridge look it up is the point. `stop` is checked once per element, so a few
// calls may still follow after it is set.
void readElement(AccessibilityTreeReader::State &state, const QDBusConnection &bus,
    const QString &service, const QString &path, int depth)
{
    if (state.stop)
        return;
    readerCall(state, bus, service, path, readerAccessible, u"GetRole"_s);
    readerCall(state, bus, service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
        {readerAccessible, u"Name"_s});
    readerCall(state, bus, service, path, readerAccessible, u"GetState"_s);
    readerCall(state, bus, service, path, u"org.a11y.atspi.Component"_s, u"GetExtents"_s,
        {QVariant::fromValue(uint(0))});
    // Bounds the recursion should the tree be very deep or refer back to itself. The root has
    // depth 0; elements at depth 41 are still read, but not asked for children.
    if (depth > 40)
        return;
    const auto children = readerCall(state, bus, service, path, readerAccessible, u"GetChildren"_s);
    if (!children)
        return;
    for (const auto &[childService, childPath] : accessibilityReferences(children->constFirst()))
        readElement(state, bus, childService, childPath, depth + 1);
}

} // namespace

AccessibilityTreeReader::AccessibilityTreeReader()
{
    const std::optional<OwnAccessibilityApplication> application
        = findOwnAccessibilityApplication();
    // Without a registered application no thread is made, so started() is false and the destructor
    // has nothing to stop.
    if (!application)
        return;
    // The thread holds its own reference to the state and a copy of the application, and so does
    // not touch the reader object itself.
    thread = std::thread([state = state, application = *application] {
        // A connection of its own, whose listeners the registry drops with it.
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(
                u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s),
            QDBus::Block, hangLimitMsecs);
        const QString name = u"quillo-test-tree-reader"_s;
        QDBusConnection bus
            = QDBusConnection::connectToBus(address.arguments().value(0).toString(), name);
        // As a screen reader, it listens to the focus, the objects and the windows: the bridge
        // then reports them as they happen.
        for (const QString &event : {u"focus:"_s, u"object:"_s, u"window:"_s})
            readerCall(*state, bus, u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/registry"_s,
                u"org.a11y.atspi.Registry"_s, u"RegisterEvent"_s,
                {event, QStringList(), QString()});
        while (!state->stop) {
            readElement(*state, bus, application.service, application.path, 0);
            ++state->walks;
        }
        QDBusConnection::disconnectFromBus(name);
        // Set as the last step, so that the destructor can stop running the event loop and join.
        state->stopped = true;
    });
}

AccessibilityTreeReader::~AccessibilityTreeReader()
{
    if (!thread.joinable())
        return;
    state->stop = true;
    // The thread may be blocked in a call that only this thread's event loop can answer. Joining
    // straight away would hold both up until that call timed out.
    processEventsUntil([this] { return state->stopped.load(); });
    thread.join();
}

bool AccessibilityTreeReader::waitForAnswers(int count)
{
    // Counted from now: with 120 answers so far and a count of 30, the wait ends at 150.
    const int target = state->answers + count;
    return processEventsUntil([&] { return state->answers >= target || state->stopped; })
        && !state->stopped;
}

bool tabWithAScreenReaderReading(int presses)
{
    if (!findOwnAccessibilityApplication())
        return false;
    QProcess reader;
    // Passes the script's error output through to the test's own, leaving standard output for the
    // lines read below.
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(QUILLO_SYSTEM_PYTHON),
        {QStringLiteral(QUILLO_TESTS_SOURCE_DIR "/Fakes/screen-reader-review.py"),
            QString::number(QCoreApplication::applicationPid()), QString::number(presses)});
    // Each press's reading is waited for in turn: a slow machine takes longer over the whole,
    // and only a reader that stops reading meets the hang limit.
    bool readToTheEnd = false;
    for (;;) {
        if (!processEventsUntil(
                [&] { return reader.canReadLine() || reader.state() == QProcess::NotRunning; })) {
            // A reader that went silent is killed and reaped here, so that no running process is
            // left when the QProcess is destroyed.
            reader.kill();
            reader.waitForFinished(hangLimitMsecs);
            return false;
        }
        // The wait ended without a line, so the process has exited and its output is used up.
        if (!reader.canReadLine())
            break;
        // Each line overwrites the result, so only the last one decides: "read" followed by any
        // other line counts as a failure.
        readToTheEnd = reader.readLine().trimmed() == "read";
    }
    return reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0 && readToTheEnd;
}

} // namespace Quillo
