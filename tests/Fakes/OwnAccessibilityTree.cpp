/*
 * Reads this process's accessibility tree from outside, through D-Bus calls. It asks the session
 * bus for the address of the accessibility bus, finds among the registry's applications the one
 * with this process's id, and walks down from there, one node at a time. ask() carries every call
 * and turns a timeout or an error reply into nullopt; while reading a node, a missing answer only
 * leaves that part of it empty.
 */
#include "Fakes/OwnAccessibilityTree.h"

#include "Fakes/EventLoop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Qt keeps the connection under this name, so later attempts and readOwnAccessibilityTree() get
// the same one back by constructing a QDBusConnection from it.
const QString ownTreeConnection = u"quillo-test-own-tree"_s;
const QString accessibleInterface = u"org.a11y.atspi.Accessible"_s;
const QString rootPath = u"/org/a11y/atspi/accessible/root"_s;

std::optional<QList<QVariant>> ask(const QDBusConnection &bus, const QString &service,
    const QString &path, const QString &interface, const QString &method,
    const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A blocking call would hold up the event loop that has to produce the answer when the callee
    // is this very process.
    QDBusPendingCall pending = bus.asyncCall(message, hangLimitMsecs);
    if (!processEventsUntil([&] { return pending.isFinished(); }))
        return std::nullopt;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

QString textProperty(
    const QDBusConnection &bus, const QString &service, const QString &path, const QString &name)
{
    const auto reply = ask(bus, service, path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
        {accessibleInterface, name});
    if (!reply || reply->isEmpty())
        return {};
    // Properties.Get returns its value wrapped in a D-Bus variant, which has to be unwrapped
    // before the text can be read.
    return reply->constFirst().value<QDBusVariant>().variant().toString();
}

// The elements `path` is labelled by: the targets of its relations of type "labelled-by".
QList<std::pair<QString, QString>> labellingElements(
    const QDBusConnection &bus, const QString &service, const QString &path)
{
    constexpr uint labelledByRelation = 2;
    QList<std::pair<QString, QString>> found;
    const auto relations = ask(bus, service, path, accessibleInterface, u"GetRelationSet"_s);
    if (!relations || relations->isEmpty())
        return found;
    // The reply is an array of (type, array of (service, path)). QDBusArgument is read strictly in
    // order, so each begin needs its matching end.
    const auto argument = relations->constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        uint type = 0;
        argument.beginStructure();
        argument >> type;
        argument.beginArray();
        while (!argument.atEnd()) {
            QString targetService;
            QDBusObjectPath targetPath;
            argument.beginStructure();
            argument >> targetService >> targetPath;
            argument.endStructure();
            // Targets of other relation types are read as well and then dropped, because the inner
            // array must be used up before the next relation can be read.
            if (type == labelledByRelation)
                found.append({targetService, targetPath.path()});
        }
        argument.endArray();
        argument.endStructure();
    }
    argument.endArray();
    return found;
}

// Makes several calls in turn for each element and then descends into its children. The tree may
// change between the calls, as the event loop runs during each of them.
AccessibilityBusNode readNode(
    const QDBusConnection &bus, const QString &service, const QString &path, int depth)
{
    AccessibilityBusNode node;
    if (const auto role = ask(bus, service, path, accessibleInterface, u"GetRoleName"_s);
        role && !role->isEmpty())
        node.roleName = role->constFirst().toString();
    node.name = textProperty(bus, service, path, u"Name"_s);
    node.description = textProperty(bus, service, path, u"Description"_s);
    // A label may belong to another service than the element, so its name is asked of the service
    // given in the relation.
    for (const auto &[labelService, labelPath] : labellingElements(bus, service, path))
        node.labelledBy.append(textProperty(bus, labelService, labelPath, u"Name"_s));
    if (const auto states = ask(bus, service, path, accessibleInterface, u"GetState"_s);
        states && !states->isEmpty()) {
        QList<uint> words;
        states->constFirst().value<QDBusArgument>() >> words;
        // The state set arrives as 32-bit words, lowest first: state 12 (focused) is bit 12 of the
        // first word, and state 33 would be bit 1 of the second. Stopping at two words keeps the
        // shift within the 64 bits of `states`.
        for (qsizetype word = 0; word < std::min<qsizetype>(words.size(), 2); ++word)
            node.states |= quint64(words[word]) << (32 * word);
        node.focused = node.has(AccessibilityBusState::focused);
    }
    // Bounds the recursion should the references form a cycle. The application is at depth 0; an
    // element at depth 41 is still read, but without its children.
    if (depth > 40)
        return node;
    if (const auto children = ask(bus, service, path, accessibleInterface, u"GetChildren"_s);
        children && !children->isEmpty()) {
        // Children are followed by their own service name, which may differ from the parent's.
        for (const auto &[childService, childPath] :
            accessibilityReferences(children->constFirst()))
            node.children.append(readNode(bus, childService, childPath, depth + 1));
    }
    return node;
}

} // namespace

// Expects the array still undecoded, as a QDBusArgument inside the variant, which is how Qt
// delivers an array of structures it has no registered type for.
QList<std::pair<QString, QString>> accessibilityReferences(const QVariant &value)
{
    QList<std::pair<QString, QString>> found;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        found.append({service, path.path()});
    }
    argument.endArray();
    return found;
}

// The pointers lead into this node and its `children` lists, so they hold only while the tree
// lives and is not changed; keep the tree in a variable before calling this.
QList<const AccessibilityBusNode *> AccessibilityBusNode::all() const
{
    QList<const AccessibilityBusNode *> nodes {this};
    for (const AccessibilityBusNode &child : children)
        nodes += child.all();
    return nodes;
}

namespace {

// The application element of this process; nullopt while the registry does not list it yet.
std::optional<OwnAccessibilityApplication> findOwnApplicationOnce()
{
    // An unknown name gives an unconnected object, so the address is looked up on the first
    // attempt and again after a failed one.
    QDBusConnection bus(ownTreeConnection);
    if (!bus.isConnected()) {
        const auto address = ask(QDBusConnection::sessionBus(), u"org.a11y.Bus"_s,
            u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s);
        if (!address || address->isEmpty())
            return std::nullopt;
        bus = QDBusConnection::connectToBus(address->constFirst().toString(), ownTreeConnection);
        if (!bus.isConnected())
            return std::nullopt;
    }
    const auto applications
        = ask(bus, u"org.a11y.atspi.Registry"_s, rootPath, accessibleInterface, u"GetChildren"_s);
    if (!applications || applications->isEmpty())
        return std::nullopt;
    for (const auto &[service, path] : accessibilityReferences(applications->constFirst())) {
        // Elements carry no process id that is read here; the bus daemon knows which process owns
        // each connection. An application that does not answer is passed over.
        const auto process = ask(bus, u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
            u"org.freedesktop.DBus"_s, u"GetConnectionUnixProcessID"_s, {service});
        if (process && !process->isEmpty() && process->constFirst().toUInt() == uint(::getpid()))
            return OwnAccessibilityApplication {ownTreeConnection, service, path};
    }
    return std::nullopt;
}

} // namespace

std::optional<OwnAccessibilityApplication> findOwnAccessibilityApplication()
{
    // The registry lists a process some time after its first window shows, later on a busy
    // machine: wait for it.
    std::optional<OwnAccessibilityApplication> application;
    // Each attempt runs the event loop itself inside ask(). The result is stored by the condition,
    // so it stays empty if no attempt succeeds.
    processEventsUntil([&] { return (application = findOwnApplicationOnce()).has_value(); });
    return application;
}

std::optional<AccessibilityBusNode> readOwnAccessibilityTree()
{
    const std::optional<OwnAccessibilityApplication> application
        = findOwnAccessibilityApplication();
    if (!application)
        return std::nullopt;
    return readNode(
        QDBusConnection(application->connectionName), application->service, application->path, 0);
}

} // namespace Quillo
