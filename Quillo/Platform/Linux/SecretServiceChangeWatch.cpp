/*
 * Counts signs that the Secret Service's contents may have changed: its own D-Bus signals and
 * changes of the owner of its bus name. The constructor connects both, and each arrival ends in
 * changed(). With no session bus, nothing is connected.
 */
#include "Platform/Linux/SecretServiceChangeWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <array>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

const QString secretServiceName = u"org.freedesktop.secrets"_s;

struct Announcement
{
    const char *interface;
    const char *name;
};

// Every path: items and collections each have their own.
constexpr std::array announcements {
    Announcement {"org.freedesktop.Secret.Collection", "ItemCreated"},
    Announcement {"org.freedesktop.Secret.Collection", "ItemChanged"},
    Announcement {"org.freedesktop.Secret.Collection", "ItemDeleted"},
    Announcement {"org.freedesktop.Secret.Service", "CollectionCreated"},
    Announcement {"org.freedesktop.Secret.Service", "CollectionChanged"},
    Announcement {"org.freedesktop.Secret.Service", "CollectionDeleted"},
    Announcement {"org.freedesktop.DBus.Properties", "PropertiesChanged"},
};

} // namespace

SecretServiceChangeWatch::SecretServiceChangeWatch()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Matches are added without waiting for the bus's answer.
    watching = true;
    for (const Announcement &announcement : announcements) {
        // connect() stands before `&& watching`, so the remaining signals are still connected
        // after one fails, while a single failure leaves `watching` false. The slot is looked up
        // by its text at run time, so it must match the declaration of announced().
        watching
            = bus.connect(secretServiceName, QString(), QString::fromLatin1(announcement.interface),
                  QString::fromLatin1(announcement.name), this, SLOT(announced(QDBusMessage)))
            && watching;
    }
    owner.setConnection(bus);
    // Covers the service starting, quitting or being replaced, which its own signals need not
    // tell.
    owner.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    owner.addWatchedService(secretServiceName);
    connect(&owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
        &SecretServiceChangeWatch::changed);
}

// The message goes unread: whichever signal came, it counts as one change.
void SecretServiceChangeWatch::announced(const QDBusMessage &)
{
    changed();
}

void SecretServiceChangeWatch::changed()
{
    ++count;
}

} // namespace Quillo
