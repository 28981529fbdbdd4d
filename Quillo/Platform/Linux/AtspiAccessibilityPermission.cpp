#include "Platform/Linux/AtspiAccessibilityPermission.h"

#include "Support/Clock.h"
#include "Support/SignalWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

const QString a11yBusName = u"org.a11y.Bus"_s;
const QString a11yBusPath = u"/org/a11y/bus"_s;
const QString statusInterface = u"org.a11y.Status"_s;
const QString enabledProperty = u"IsEnabled"_s;

bool offersInputExtensions(const QByteArray &displayName)
{
    // Xlib would fall back to $DISPLAY for an empty name.
    if (displayName.isEmpty())
        return false;
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
    const bool hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor);
    bool hasXInput2 = false;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        int xiMajor = 2, xiMinor = 0;
        hasXInput2 = XIQueryVersion(display, &xiMajor, &xiMinor) == Success;
    }
    XCloseDisplay(display);
    return hasXTest && hasXInput2;
}

} // namespace

namespace {

// IsEnabled in a reply to Properties.Get; unset for an error or a value of another type.
bool atspiEnabledIn(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

bool unanswered(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s
            || reply.errorName() == u"org.freedesktop.DBus.Error.Timeout"_s);
}

QDBusMessage atspiStatusCall(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        a11yBusName, a11yBusPath, u"org.freedesktop.DBus.Properties"_s, method);
    call << statusInterface << enabledProperty;
    return call;
}

} // namespace

AtspiAccessibilityPermission::AtspiAccessibilityPermission(const QByteArray &displayName)
    : AtspiAccessibilityPermission(displayName, QDBusConnection::sessionBus())
{ }

AtspiAccessibilityPermission::AtspiAccessibilityPermission(const QByteArray &displayName,
    const QDBusConnection &bus, std::chrono::milliseconds readingBound)
    : displayOffersInputExtensions(offersInputExtensions(displayName))
    , busName(bus.name())
    , readingBound(readingBound)
{
    QDBusConnection connection = bus;
    // Subscribed before the first reading, so that no change between the two is missed.
    connection.connect(a11yBusName, a11yBusPath, u"org.freedesktop.DBus.Properties"_s,
        u"PropertiesChanged"_s, this, SLOT(statusPropertiesChanged(QDBusMessage)));
    auto *owner
        = new QDBusServiceWatcher(a11yBusName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](
            const QString &, const QString &, const QString &newOwner) { ownerChanged(newOwner); });
    read();
}

AtspiAccessibilityPermission::~AtspiAccessibilityPermission() = default;

bool AtspiAccessibilityPermission::isGranted() const
{
    return displayOffersInputExtensions && enabled.load(std::memory_order_relaxed);
}

QCoro::Task<> AtspiAccessibilityPermission::firstAnswer()
{
    // The reading's own bound ends it; this wait's bound only covers a reply delivered late.
    if (!answered) {
        co_await waitForSignal(this, &AtspiAccessibilityPermission::firstAnswerRead,
            2 * readingBound, SystemClock::shared(), {});
    }
}

void AtspiAccessibilityPermission::request()
{
    if (std::exchange(requesting, true))
        return;
    QDBusMessage set = atspiStatusCall(u"Set"_s);
    set << QVariant::fromValue(QDBusVariant(true));
    // A bus that already said true announces no change, and one that left the first reading
    // unanswered may say so now: the status is read again once the bus has taken the request.
    auto *pending = new QDBusPendingCallWatcher(
        bus().asyncCall(set, static_cast<int>(readingBound.count())), this);
    connect(
        pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            requesting = false;
            read();
        });
}

void AtspiAccessibilityPermission::readAgain()
{
    if (!displayOffersInputExtensions || reading || isGranted())
        return;
    read();
}

void AtspiAccessibilityPermission::statusPropertiesChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != statusInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
    if (const auto value = changed.constFind(enabledProperty); value != changed.cend())
        store(value->metaType() == QMetaType::fromType<bool>() && value->toBool());
    else if (arguments[2].toStringList().contains(enabledProperty))
        read();
}

void AtspiAccessibilityPermission::ownerChanged(const QString &newOwner)
{
    if (newOwner.isEmpty())
        store(false);
    else
        read();
}

void AtspiAccessibilityPermission::read()
{
    if (reading) {
        readingWanted = true;
        return;
    }
    reading = true;
    QDBusMessage get = atspiStatusCall(u"Get"_s);
    // Reading leaves the session as it is: it does not start the bus.
    get.setAutoStartService(false);
    auto *pending = new QDBusPendingCallWatcher(
        bus().asyncCall(get, static_cast<int>(readingBound.count())), this);
    connect(
        pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            reading = false;
            // A reading the bus left unanswered is no verdict: the status stays as it was, and the
            // poll reads again while it says not granted.
            if (!unanswered(call->reply()))
                store(atspiEnabledIn(call->reply()));
            if (!std::exchange(answered, true))
                Q_EMIT firstAnswerRead();
            if (std::exchange(readingWanted, false))
                read();
        });
}

QDBusConnection AtspiAccessibilityPermission::bus() const
{
    return QDBusConnection(busName);
}

void AtspiAccessibilityPermission::store(bool value)
{
    enabled.store(value, std::memory_order_relaxed);
    Q_EMIT changed();
}

} // namespace Quillo
