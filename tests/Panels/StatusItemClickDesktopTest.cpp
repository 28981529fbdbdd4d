#include "Panels/StatusItem.h"

#include "Fakes/EventLoop.h"
#include "Fakes/StatusNotifierWatcher.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Quillo;

namespace {

// A click on the item, as the desktop reports it: a left click is a trigger, a right one asks
// for the context menu, which the desktop's tray shows itself.
TEST(StatusItemClickDesktopTest, ALeftClickOpensTheStatusMenuAtThePointer)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    // Without a panel's StatusNotifier watcher, and with one, which takes the menu over the bus.
    for (const bool statusNotifier : {false, true}) {
        SCOPED_TRACE(statusNotifier ? "StatusNotifier" : "no StatusNotifier");
        std::unique_ptr<StatusNotifierWatcher> watcher;
        if (statusNotifier) {
            watcher = std::make_unique<StatusNotifierWatcher>();
            if (!watcher->isServing())
                GTEST_SKIP() << "another StatusNotifier watcher runs on this bus";
        }
        QMenu menu;
        menu.addAction(u"Open Quillo"_s);
        StatusItem item;
        item.setMenu(&menu);
        QCursor::setPos(640, 400);
        processPendingEvents();

        for (const auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
            Q_EMIT item.trayIcon().activated(reason);
            processPendingEvents();
            EXPECT_FALSE(menu.isVisible()) << reason;
        }
        Q_EMIT item.trayIcon().activated(QSystemTrayIcon::Trigger);
        EXPECT_TRUE(processEventsUntil([&] { return menu.isVisible(); }));
        EXPECT_EQ(menu.pos(), QPoint(640, 400));
        menu.hide();
    }
}

} // namespace
