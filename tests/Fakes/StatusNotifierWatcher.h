#pragma once

#include <QDBusContext>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

namespace Quillo {

// The desktop's side of the StatusNotifier protocol on the session bus, as a panel provides
// it: a program that shows a status item registers it here (Qt does so when a host is
// announced). Claims "org.kde.StatusNotifierWatcher" for the life of the object.
class StatusNotifierWatcher
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit StatusNotifierWatcher(QObject *parent = nullptr);
    ~StatusNotifierWatcher() override;

    // False when another watcher already runs on the bus.
    bool isServing() const { return serving; }

    // Each as "<bus name><object path>".
    QStringList registeredItems() const { return items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &serviceOrPath);
    void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    bool serving = false;
    QStringList items;
};

} // namespace Quillo
