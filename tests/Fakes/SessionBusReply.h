#pragma once

#include <QString>
#include <QStringList>

namespace Quillo {

// What `dbus-send` prints for a call of `method` on the session bus: the reply as a desktop
// component (a panel, a menu bar) reads it, or nothing when the call failed or took over 10 s.
QString sessionBusReply(const QString &service, const QString &path, const QString &method,
    const QStringList &arguments);

} // namespace Quillo
