/*
 * Reads and edits elements of other applications by sending D-Bus messages and awaiting the
 * replies. The element methods go through call(), directly or by way of property(): it fetches the
 * shared connection, turns the deadline into a time-out and hands back the reply's arguments,
 * which each method then unpacks. Several calls in a row may share one deadline, each getting only
 * the time that is left. Process ids are kept in a table shared with AtspiElement.
 */
#include "Platform/Linux/AtspiBusElement.h"

#include "Platform/Linux/AtspiElement.h"
#include "Platform/Linux/AtspiPaths.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <QCoroDBusPendingCall>

#include <atspi/atspi.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// Qt keeps connections by name: this one is found again by connectedBus() and stays apart from the
// session bus.
const QString connectionName = u"quillo-atspi"_s;
const QString accessibleInterface = u"org.a11y.atspi.Accessible"_s;
const QString textInterface = u"org.a11y.atspi.Text"_s;
const QString editableTextInterface = u"org.a11y.atspi.EditableText"_s;
// The bus has no null reference; an element without a parent, or an absent child, is given by this
// path.
const QString nullPath = u"/org/a11y/atspi/null"_s;
// Elements the search for a password field examines, the start included.
constexpr int secureSearchLength = 7;

// Rounds up, so that 0.4 ms left becomes a time-out of 1 ms and not 0. A deadline that is reached
// or passed gives none: a negative number must not get to asyncCall(), where -1 asks for Qt's
// default time-out.
std::optional<std::chrono::milliseconds> remaining(AtspiBusElement::Deadline deadline)
{
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    return left;
}

} // namespace

std::optional<QDBusConnection> AtspiBusElement::connectedBus()
{
    // Constructing by name only looks the connection up; if none was made, the object is simply
    // not connected.
    QDBusConnection existing(connectionName);
    if (existing.isConnected())
        return existing;
    return std::nullopt;
}

QCoro::Task<std::optional<QDBusConnection>> AtspiBusElement::bus()
{
    if (auto existing = connectedBus())
        co_return existing;
    QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QDBusMessage request = QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s);
        // Sent without a caller's deadline, so Qt's default time-out applies to this one request.
        const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(request);
        const QDBusMessage reply = co_await pending;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return std::nullopt;
        address = reply.arguments().constFirst().toString();
    }
    // Another call may have connected meanwhile.
    if (auto existing = connectedBus())
        co_return existing;
    QDBusConnection connection = QDBusConnection::connectToBus(address, connectionName);
    if (!connection.isConnected()) {
        // Qt hands back whatever it holds under a name, so a failed connection has to be removed
        // before a later call can try again.
        QDBusConnection::disconnectFromBus(connectionName);
        co_return std::nullopt;
    }
    co_return connection;
}

AtspiBusElement AtspiBusElement::desktop()
{
    return AtspiBusElement(
        u"org.a11y.atspi.Registry"_s, QString::fromLatin1(atspiApplicationRootPath));
}

QCoro::Task<std::optional<qint64>> AtspiBusElement::processIdOf(QString service, Deadline deadline)
{
    // Taken first, because `service` is moved into the arguments below.
    const QByteArray name = service.toUtf8();
    QHash<QByteArray, qint64> &processes = AtspiElement::knownProcessIds();
    if (const auto known = processes.constFind(name); known != processes.cend())
        co_return *known;
    // The bus daemon is addressed like an element, so that call() puts the question to the AT-SPI
    // bus. The session bus gives out names of its own and does not know this one.
    const AtspiBusElement daemon(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s);
    QList<QVariant> arguments {std::move(service)};
    const auto reply = co_await daemon.call(
        u"org.freedesktop.DBus"_s, u"GetConnectionUnixProcessID"_s, deadline, std::move(arguments));
    // A failure is not put in the table, so the next call for the name asks again.
    if (!reply || reply->isEmpty() || reply->constFirst().metaType() != QMetaType::fromType<uint>())
        co_return std::nullopt;
    const qint64 process = reply->constFirst().toUInt();
    processes.insert(name, process);
    co_return process;
}

AtspiBusElement::AtspiBusElement(QString service, QString path)
    : m_service(std::move(service)), m_path(std::move(path))
{ }

// Copies the bus name and the path out of libatspi's object, so the result does not depend on
// `element` staying alive.
std::optional<AtspiBusElement> AtspiBusElement::of(const AccessibleElement &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(&element);
    if (!atspi)
        return std::nullopt;
    const AtspiAccessible *accessible = atspi->accessible();
    // `parent` is the base object inside libatspi's struct, not the parent in the tree: it holds
    // the application and the object path.
    const AtspiApplication *application = accessible->parent.app;
    if (!application || !application->bus_name || !accessible->parent.path)
        return std::nullopt;
    return AtspiBusElement(
        QString::fromUtf8(application->bus_name), QString::fromUtf8(accessible->parent.path));
}

// No connection, a passed deadline, a time-out and an error reply all give none, and callers
// cannot tell them apart. An empty list means that the method answered without a value, which is
// why callers test for both.
QCoro::Task<std::optional<QList<QVariant>>> AtspiBusElement::call(
    QString interface, QString method, Deadline deadline, QList<QVariant> arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
    message.setArguments(arguments);
    const auto connection = co_await bus();
    // Measured after the connection is there, since making it can use up part of the deadline.
    const auto timeout = remaining(deadline);
    if (!connection || !timeout)
        co_return std::nullopt;
    const QDBusPendingCall pending = connection->asyncCall(message, int(timeout->count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply.arguments();
}

QCoro::Task<std::optional<QVariant>> AtspiBusElement::property(
    QString interface, QString name, Deadline deadline) const
{
    // Named, not a temporary of the call: the compiler mishandles temporaries in awaited calls.
    QList<QVariant> arguments {std::move(interface), std::move(name)};
    const auto reply = co_await call(
        u"org.freedesktop.DBus.Properties"_s, u"Get"_s, deadline, std::move(arguments));
    if (!reply || reply->isEmpty())
        co_return std::nullopt;
    // Properties.Get answers with the value wrapped in a D-Bus variant, which is taken off here.
    co_return reply->constFirst().value<QDBusVariant>().variant();
}

QCoro::Task<std::optional<quint32>> AtspiBusElement::role(Deadline deadline) const
{
    const auto reply = co_await call(accessibleInterface, u"GetRole"_s, deadline);
    // The type is checked because toUInt() would turn a value of another type into a number, often
    // 0, that passes for a role.
    if (!reply || reply->isEmpty() || reply->constFirst().metaType() != QMetaType::fromType<uint>())
        co_return std::nullopt;
    co_return reply->constFirst().toUInt();
}

QCoro::Task<bool> AtspiBusElement::isSecure(Deadline deadline) const
{
    std::optional<AtspiBusElement> examined = *this;
    // Levels 0 to 6: the element itself and six ancestors. They share one deadline, and once it
    // has passed, the parent reads as absent and the loop ends with false.
    for (int level = 0; examined && level < secureSearchLength; ++level) {
        // An absent role is unequal to the number, so the search goes on with the parent.
        if (co_await examined->role(deadline) == quint32(ATSPI_ROLE_PASSWORD_TEXT))
            co_return true;
        examined = co_await examined->parent(deadline);
    }
    co_return false;
}

QCoro::Task<std::optional<AtspiBusElement>> AtspiBusElement::parent(Deadline deadline) const
{
    const QString service = m_service;
    const auto value = co_await property(accessibleInterface, u"Parent"_s, deadline);
    if (!value || !value->canConvert<QDBusArgument>())
        co_return std::nullopt;
    const auto argument = value->value<QDBusArgument>();
    // A structure arrives not yet unpacked. Its signature is compared before anything is taken
    // out, since reading types that are not there gives no usable values.
    if (argument.currentSignature() != u"(so)"_s)
        co_return std::nullopt;
    QString parentService;
    QDBusObjectPath parentPath;
    argument.beginStructure();
    argument >> parentService >> parentPath;
    argument.endStructure();
    // Above the application's root lies the desktop, which the registry serves.
    if (parentService != service || parentPath.path() == nullPath)
        co_return std::nullopt;
    co_return AtspiBusElement(parentService, parentPath.path());
}

QCoro::Task<std::optional<QList<AtspiBusElement>>> AtspiBusElement::children(
    Deadline deadline) const
{
    const auto reply = co_await call(accessibleInterface, u"GetChildren"_s, deadline);
    if (!reply || reply->isEmpty() || !reply->constFirst().canConvert<QDBusArgument>())
        co_return std::nullopt;
    const auto argument = reply->constFirst().value<QDBusArgument>();
    // The same precaution as in parent(), here for an array of references.
    if (argument.currentSignature() != u"a(so)"_s)
        co_return std::nullopt;
    QList<AtspiBusElement> found;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        argument.beginStructure();
        argument >> childService >> childPath;
        argument.endStructure();
        // Tested after the structure is closed, so that the reading position is already at the
        // next child. The child's own service name is kept: below the desktop, each application
        // has a different one.
        if (childPath.path() != nullPath)
            found.append(AtspiBusElement(childService, childPath.path()));
    }
    argument.endArray();
    co_return found;
}

QCoro::Task<std::optional<AtspiStates>> AtspiBusElement::states(Deadline deadline) const
{
    const auto reply = co_await call(accessibleInterface, u"GetState"_s, deadline);
    if (!reply || reply->isEmpty())
        co_return std::nullopt;
    // The reply is a list of 32-bit words: state number 35 is bit 3 of the second word.
    co_return AtspiStates {qdbus_cast<QList<uint>>(reply->constFirst())};
}

QCoro::Task<std::optional<bool>> AtspiBusElement::isTextSettable(Deadline deadline) const
{
    const auto interfaces = co_await call(accessibleInterface, u"GetInterfaces"_s, deadline);
    if (!interfaces || interfaces->isEmpty())
        co_return std::nullopt;
    // Without the interface the answer is a plain no, and the states need not be asked. A question
    // that gets no answer gives none instead, so callers can tell the two apart.
    if (!interfaces->constFirst().toStringList().contains(editableTextInterface))
        co_return false;
    const auto found = co_await states(deadline);
    if (!found)
        co_return std::nullopt;
    // Qt's bridge calls a read-only field editable, and writes into it when asked.
    co_return found->has(ATSPI_STATE_EDITABLE) && !found->has(ATSPI_STATE_READ_ONLY);
}

QCoro::Task<std::optional<AtspiTextCounting>> AtspiBusElement::textCounting(Deadline deadline) const
{
    // The toolkit's name is a property of the application's root, not of the field, so the root is
    // addressed under the same service.
    const AtspiBusElement root(m_service, QString::fromLatin1(atspiApplicationRootPath));
    const auto toolkit
        = co_await root.property(u"org.a11y.atspi.Application"_s, u"ToolkitName"_s, deadline);
    if (!toolkit)
        co_return std::nullopt;
    co_return atspiTextCounting(toolkit->toString().toUtf8().constData());
}

QCoro::Task<std::optional<AtspiTextRange>> AtspiBusElement::selectedRange(Deadline deadline) const
{
    const auto selections = co_await call(textInterface, u"GetNSelections"_s, deadline);
    if (!selections || selections->isEmpty())
        co_return std::nullopt;
    if (selections->constFirst().toInt() > 0) {
        QList<QVariant> first {QVariant(0)};
        const auto selection
            = co_await call(textInterface, u"GetSelection"_s, deadline, std::move(first));
        if (!selection || selection->size() < 2)
            co_return std::nullopt;
        const qint64 start = selection->at(0).toInt();
        const qint64 end = selection->at(1).toInt();
        // The ends are put in order: an answer of 9 and 4 becomes 4 to 9, with length 5 and not
        // -5.
        co_return AtspiTextRange {std::min(start, end), std::max(start, end)};
    }
    // With nothing selected both ends are the caret, so code that inserts at the range's end
    // writes where the user would type.
    const auto caret = co_await property(textInterface, u"CaretOffset"_s, deadline);
    if (!caret)
        co_return std::nullopt;
    co_return AtspiTextRange {caret->toInt(), caret->toInt()};
}

QCoro::Task<std::optional<QString>> AtspiBusElement::text(
    AtspiTextRange range, Deadline deadline) const
{
    // AT-SPI takes offsets as 32-bit integers. The variants must hold int, as a qint64 would be
    // sent with a different D-Bus type.
    QList<QVariant> offsets {QVariant(int(range.start)), QVariant(int(range.end))};
    const auto reply = co_await call(textInterface, u"GetText"_s, deadline, std::move(offsets));
    if (!reply || reply->isEmpty()
        || reply->constFirst().metaType() != QMetaType::fromType<QString>())
        co_return std::nullopt;
    co_return reply->constFirst().toString();
}

QCoro::Task<bool> AtspiBusElement::insertText(
    qint64 offset, QString text, AtspiTextCounting counting, Deadline deadline) const
{
    // The length goes along with the text, and `counting` decides its unit: an emoji such as
    // U+1F600 is one code point but two units of a QString.
    const int length = int(atspiInsertionLength(text, counting));
    QList<QVariant> arguments {QVariant(int(offset)), QVariant(text), QVariant(length)};
    const auto reply
        = co_await call(editableTextInterface, u"InsertText"_s, deadline, std::move(arguments));
    // True only when the application answered and reported success. A time-out gives false too,
    // although the application may still carry out the insertion, so false does not prove that the
    // text is unchanged.
    co_return reply && !reply->isEmpty() && reply->constFirst().toBool();
}

// The end is exclusive: 4 to 9 removes five units. As with insertText(), false after a time-out
// leaves open whether the deletion happened.
QCoro::Task<bool> AtspiBusElement::deleteText(AtspiTextRange range, Deadline deadline) const
{
    QList<QVariant> offsets {QVariant(int(range.start)), QVariant(int(range.end))};
    const auto reply
        = co_await call(editableTextInterface, u"DeleteText"_s, deadline, std::move(offsets));
    co_return reply && !reply->isEmpty() && reply->constFirst().toBool();
}

// The caret belongs to the Text interface, not to EditableText as the two writes above do.
QCoro::Task<bool> AtspiBusElement::setCaretOffset(qint64 offset, Deadline deadline) const
{
    QList<QVariant> arguments {QVariant(int(offset))};
    const auto reply
        = co_await call(textInterface, u"SetCaretOffset"_s, deadline, std::move(arguments));
    co_return reply && !reply->isEmpty() && reply->constFirst().toBool();
}

} // namespace Quillo
