/*
 * Exports an object on the session bus that records each status item registered with it and
 * announces it by signal. The constructor claims the bus name and the destructor gives it up.
 */
#include "Fakes/StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const QString serviceName = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a program that sees the name appear
    // finds the object already there.
    serving = bus.registerObject(u"/StatusNotifierWatcher"_s, this,
                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                      | QDBusConnection::ExportAllProperties)
        && bus.registerService(serviceName);
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(u"/StatusNotifierWatcher"_s);
}

// The caller's bus name comes from message(), which holds only during a D-Bus call. From caller
// ":1.42", "/Item" is kept as ":1.42/Item"; the argument ":1.42" becomes
// ":1.42/StatusNotifierItem".
void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath)
{
    // An item names its bus name, or only its object path on the caller's connection.
    const QString item = serviceOrPath.startsWith(u'/') ? message().service() + serviceOrPath
                                                        : serviceOrPath + u"/StatusNotifierItem"_s;
    items.append(item);
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString &)
{
    Q_EMIT StatusNotifierHostRegistered();
}

} // namespace Quillo
