/*
 * Runs dbus-send as a child process and returns its standard output. The wait blocks the calling
 * thread without running its event loop, and error output is left unread.
 */
#include "Fakes/SessionBusReply.h"

#include "Fakes/EventLoop.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace Quillo {

QString sessionBusReply(const QString &service, const QString &path, const QString &method,
    const QStringList &arguments)
{
    QProcess send;
    send.start(u"dbus-send"_s,
        QStringList {u"--session"_s, u"--print-reply"_s, u"--dest="_s + service, path, method}
            + arguments);
    send.waitForFinished(hangLimitMsecs);
    return QString::fromUtf8(send.readAllStandardOutput());
}

} // namespace Quillo
