/*
 * Starts the real program against a StatusNotifier watcher served by the test and checks that its
 * status item offers the expected menu. The registered string gives a service and a path, the item
 * there names its menu, and the menu's layout is searched for the labels. At the end the program
 * must exit with code 0 when asked to terminate.
 */
#include "Fakes/EventLoop.h"
#include "Fakes/SessionBusReply.h"
#include "Fakes/StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// The program as the desktop sees it: a panel's StatusNotifier watcher on the session bus.
TEST(StatusItemDesktopTest, TheProgramRegistersItsStatusItemWithTheMenu)
{
    StatusNotifierWatcher watcher;
    if (!watcher.isServing())
        GTEST_SKIP() << "another StatusNotifier watcher runs on this bus";
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess quillo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s, u"1"_s);
    quillo.setProcessEnvironment(environment);
    quillo.setProcessChannelMode(QProcess::ForwardedChannels);
    quillo.start(QCoreApplication::applicationDirPath() + u"/quillo"_s);
    ASSERT_TRUE(processEventsUntil([&] {
        // An early exit also ends the wait, so a failed start is reported by the size check
        // without waiting for the time limit.
        return !watcher.registeredItems().isEmpty() || quillo.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(watcher.registeredItems().size(), 1);

    const QString item = watcher.registeredItems().first();
    // Splits at the first slash: ":1.42/StatusNotifierItem" gives the service ":1.42" and the path
    // "/StatusNotifierItem".
    const QString service = item.section(u'/', 0, 0);
    const QString itemPath = item.mid(service.size());
    QDBusInterface statusItem(service, itemPath, u"org.kde.StatusNotifierItem"_s);
    const QString menuPath = statusItem.property("Menu").value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    // Asks for the layout from the root item 0, to unlimited depth (-1), with an empty list of
    // names standing for all properties.
    const QString layout = sessionBusReply(service, menuPath, u"com.canonical.dbusmenu.GetLayout"_s,
        {u"int32:0"_s, u"int32:-1"_s, u"array:string:"_s});
    for (const QString &label : {u"Open Quillo"_s, u"Start Dictation"_s, u"Quit Quillo"_s})
        EXPECT_TRUE(layout.contains(label)) << label.toStdString();

    quillo.terminate();
    ASSERT_TRUE(processEventsUntil([&] { return quillo.state() == QProcess::NotRunning; }));
    EXPECT_EQ(quillo.exitCode(), 0);
}

} // namespace
