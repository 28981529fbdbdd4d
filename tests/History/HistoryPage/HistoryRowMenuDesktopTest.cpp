#include "History/HistoryPage/HistoryRow.h"

#include "Fakes/CloudRecordSave.h"
#include "Fakes/EventLoop.h"
#include "Fakes/HistoryPageFixture.h"
#include "History/HistoryPage/HistoryView.h"
#include "Localization/L10n.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QuilloAccountSession grace {
    u"token"_s, u"grace"_s, u"grace@example.com"_s, true, u"Grace"_s, u"G"_s};

// How the user opens a row's menu.
enum class MenuOpener { contextMenu, actionsButton };

std::string openerName(const testing::TestParamInfo<MenuOpener> &info)
{
    return info.param == MenuOpener::contextMenu ? "RightClick" : "ActionsButton";
}

CloudHistoryRecord playableRecord(const QString &id, const QString &text, int minutesAgo)
{
    CloudHistoryRecord record;
    record.id = id;
    record.clientRecordID = QUuid::createUuid();
    record.occurredAt = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    record.updatedAt = record.occurredAt;
    record.text = text;
    record.operation = u"original"_s;
    record.processingOutcome = u"succeeded"_s;
    record.audioFilename = id + u".m4a"_s;
    return record;
}

// A row's menu opened and used with the pointer, through the X server as a mouse gives it, while
// the store changes the rows under it. Each step waits for what the one before it shows; the
// steps run from a timer, so that they go on whichever event loop is running (a menu's own, in a
// program that runs one).
class HistoryRowMenuDesktopTest
    : public HistoryPageFixture
    , public testing::WithParamInterface<MenuOpener>
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        steps.reset();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        HistoryPageFixture::TearDown();
        if (display)
            XCloseDisplay(display);
    }

    void showView()
    {
        view = std::make_unique<HistoryView>(*store);
        new AppFocusScope(view.get());
        view->resize(700, 600);
        view->show();
        ASSERT_TRUE(processEventsUntil([&] {
            return view->windowHandle() && view->windowHandle()->isExposed()
                && !store->isRefreshing() && !view->findChildren<HistoryRow *>().isEmpty();
        }));
        processPendingEvents();
    }

    HistoryRow *rowShowing(const QString &text) const
    {
        for (HistoryRow *row : view->findChildren<HistoryRow *>()) {
            const auto *label = row->findChild<QLabel *>(u"history.record.transcript"_s);
            if (label && label->text() == text && row->isVisible())
                return row;
        }
        return nullptr;
    }

    void click(const QPoint &global, unsigned button = Button1)
    {
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }

    void clickButton(QWidget &button) { click(button.mapToGlobal(button.rect().center())); }

    // The page with one record with audio, playing since a click on its Play button.
    void showPlayingRecord(const QString &text)
    {
        client->server = {playableRecord(u"r1"_s, text, 5)};
        makeStore(grace);
        showView();
        clickButton(*rowShowing(text)->findChild<QToolButton *>(u"history.record.play"_s));
        processEventsUntil([&] { return store->playingRecordID().has_value(); });
        processPendingEvents();
    }

    // Right-clicks the row, or clicks its actions button.
    void openMenuOf(HistoryRow &row)
    {
        if (GetParam() == MenuOpener::contextMenu) {
            const auto *text = row.findChild<QLabel *>(u"history.record.transcript"_s);
            click(text->mapToGlobal(QPoint(8, text->height() / 2)), Button3);
        } else {
            clickButton(*row.findChild<QToolButton *>(u"history.record.actions"_s));
        }
    }

    static QMenu *openMenu()
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed())
            return menu;
        return nullptr;
    }

    void chooseItem(QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title) {
                click(menu.mapToGlobal(menu.actionGeometry(action).center()));
                return;
            }
        }
        ADD_FAILURE() << "no item " << title.toStdString();
    }

    // Runs `step` once `ready` holds, checked every few milliseconds on whatever event loop runs.
    void when(std::function<bool()> ready, std::function<void()> step)
    {
        steps = std::make_unique<QTimer>();
        steps->setInterval(5);
        QObject::connect(steps.get(), &QTimer::timeout, steps.get(),
            [this, ready = std::move(ready), step = std::move(step)] {
                if (!ready())
                    return;
                steps->stop();
                step();
            });
        steps->start();
    }

    // Opens `row`'s menu and runs `whileOpen` with it once it is on the screen.
    void withMenuOf(HistoryRow &row, std::function<void(QMenu &)> whileOpen)
    {
        when([] { return openMenu() != nullptr; },
            [whileOpen = std::move(whileOpen)] { whileOpen(*openMenu()); });
        openMenuOf(row);
    }

    Display *display = nullptr;
    std::unique_ptr<QTimer> steps;
};

INSTANTIATE_TEST_SUITE_P(EitherMenu, HistoryRowMenuDesktopTest,
    testing::Values(MenuOpener::contextMenu, MenuOpener::actionsButton), openerName);

// Deleting from a local history takes the row away at once, while its menu is still closing.
TEST_P(HistoryRowMenuDesktopTest, DeleteTakesTheRowAwayAfterItsMenuHasClosed)
{
    makeStore(std::nullopt);
    for (const QString &text : {u"First note"_s, u"Second note"_s, u"Third note"_s})
        store->saveLocalRecord(text, u"Mail"_s, QUuid::createUuid(), {});
    showView();
    HistoryRow *row = rowShowing(u"Second note"_s);
    ASSERT_TRUE(row);

    withMenuOf(*row, [&](QMenu &menu) { chooseItem(menu, L10n::string(u"common.delete")); });
    ASSERT_TRUE(processEventsUntil(
        [&] { return store->records().size() == 2 && !rowShowing(u"Second note"_s); }));
    EXPECT_EQ(openMenu(), nullptr);
    // The row leaves the screen at once and is deleted on a later turn.
    EXPECT_TRUE(
        processEventsUntil([&] { return view->findChildren<HistoryRow *>().size() == 2; }));
    EXPECT_TRUE(rowShowing(u"First note"_s));
    EXPECT_TRUE(rowShowing(u"Third note"_s));
}

// Pausing stops the playback at once; the row says so once it is drawn anew.
TEST_P(HistoryRowMenuDesktopTest, PauseOnThePlayingRecordStopsIt)
{
    client->server = {playableRecord(u"r1"_s, u"Call the plumber"_s, 5),
        playableRecord(u"r2"_s, u"Water the plants"_s, 10)};
    makeStore(grace);
    showView();
    const QString pause = L10n::string(u"history.audio.pause");
    const QString play = L10n::string(u"history.audio.play");
    const auto playTitle = [&] {
        const HistoryRow *row = rowShowing(u"Call the plumber"_s);
        return row ? row->findChild<QToolButton *>(u"history.record.play"_s)->text() : QString();
    };

    clickButton(
        *rowShowing(u"Call the plumber"_s)->findChild<QToolButton *>(u"history.record.play"_s));
    ASSERT_TRUE(processEventsUntil([&] { return playTitle() == pause; }));
    ASSERT_EQ(players.played.size(), 1);

    withMenuOf(*rowShowing(u"Call the plumber"_s), [&](QMenu &menu) { chooseItem(menu, pause); });
    ASSERT_TRUE(processEventsUntil([&] { return playTitle() == play && !openMenu(); }));
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_FALSE(players.played.last()->alive);

    // The row's own button pauses too.
    clickButton(
        *rowShowing(u"Call the plumber"_s)->findChild<QToolButton *>(u"history.record.play"_s));
    ASSERT_TRUE(processEventsUntil([&] { return playTitle() == pause; }));
    clickButton(
        *rowShowing(u"Call the plumber"_s)->findChild<QToolButton *>(u"history.record.play"_s));
    ASSERT_TRUE(processEventsUntil([&] { return playTitle() == play; }));
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
}

// While a row's menu is open a dictation is saved, a sync arrives and the playback ends: the rows
// under the menu stay as they were until it closes, its items still act on their record, and
// then the page shows all that happened.
TEST_P(HistoryRowMenuDesktopTest, TheRowsUnderAnOpenMenuWaitForItToClose)
{
    showPlayingRecord(u"Call the plumber"_s);
    ASSERT_TRUE(store->playingRecordID().has_value());

    QPointer<HistoryRow> row = rowShowing(u"Call the plumber"_s);
    ASSERT_TRUE(row);
    bool rowStayedUnderTheMenu = false;
    withMenuOf(*row, [&](QMenu &menu) {
        EXPECT_EQ(saveCloudRecord(*store, dictationWithoutAudio(u"Just dictated"_s)),
            HistorySaveResult::persisted);
        EXPECT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
        client->server.append(playableRecord(u"r2"_s, u"From the other computer"_s, 1));
        store->refresh();
        EXPECT_TRUE(processEventsUntil([&] { return store->records().size() == 3; }));
        players.finish();
        EXPECT_TRUE(processEventsUntil([&] { return !store->playingRecordID(); }));
        processPendingEvents();
        rowStayedUnderTheMenu = row && menu.isVisible() && !rowShowing(u"Just dictated"_s);
        chooseItem(menu, L10n::string(u"common.copy"));
    });
    ASSERT_TRUE(processEventsUntil([&] {
        return !openMenu() && rowShowing(u"Just dictated"_s)
            && rowShowing(u"From the other computer"_s);
    }));
    EXPECT_TRUE(rowStayedUnderTheMenu);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Call the plumber"_s);
    EXPECT_EQ(view->findChildren<HistoryRow *>().size(), 3);
    EXPECT_EQ(rowShowing(u"Call the plumber"_s)
                  ->findChild<QToolButton *>(u"history.record.play"_s)
                  ->text(),
        L10n::string(u"history.audio.play"));
}

// The menu still says Pause when the recording has ended while it was open: choosing it acts on
// the record as it is now, which no longer plays, so nothing starts again.
TEST_P(HistoryRowMenuDesktopTest, PauseChosenAfterThePlaybackEndedPlaysNothing)
{
    showPlayingRecord(u"Call the plumber"_s);
    ASSERT_TRUE(store->playingRecordID().has_value());

    const QString pause = L10n::string(u"history.audio.pause");
    bool menuSaidPause = false;
    bool chosen = false;
    withMenuOf(*rowShowing(u"Call the plumber"_s), [&](QMenu &menu) {
        players.finish();
        EXPECT_TRUE(processEventsUntil([&] { return !store->playingRecordID(); }));
        processPendingEvents();
        for (const QAction *action : menu.actions())
            menuSaidPause = menuSaidPause || action->text() == pause;
        chooseItem(menu, pause);
        chosen = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return chosen && !openMenu(); }));
    processPendingEvents();
    EXPECT_TRUE(menuSaidPause);
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    EXPECT_EQ(players.played.size(), 1) << "the recording played again";
    EXPECT_EQ(client->calls.count(u"audioURL"_s), 1);
}

// In a right-to-left language the menu hangs from the leading side of what opened it, the right:
// from the actions button's right edge, or to the left of the pointer.
TEST_P(HistoryRowMenuDesktopTest, TheMenuOpensOnTheLeadingSideInArabic)
{
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    makeStore(std::nullopt);
    store->saveLocalRecord(u"First note"_s, u"Mail"_s, QUuid::createUuid(), {});
    showView();
    ASSERT_EQ(view->layoutDirection(), Qt::RightToLeft);
    HistoryRow *row = view->findChild<HistoryRow *>();
    const auto *button = row->findChild<QToolButton *>(u"history.record.actions"_s);
    const auto *text = row->findChild<QLabel *>(u"history.record.transcript"_s);
    const QPoint pointer = text->mapToGlobal(QPoint(text->width() - 8, text->height() / 2));
    QRect opened;
    when([] { return openMenu() != nullptr; },
        [&] {
            opened = openMenu()->geometry();
            openMenu()->close();
        });
    if (GetParam() == MenuOpener::contextMenu)
        click(pointer, Button3);
    else
        clickButton(*row->findChild<QToolButton *>(u"history.record.actions"_s));
    ASSERT_TRUE(processEventsUntil([&] { return opened.isValid() && !openMenu(); }));
    if (GetParam() == MenuOpener::contextMenu) {
        EXPECT_NEAR(opened.x() + opened.width(), pointer.x(), 2);
        EXPECT_NEAR(opened.y(), pointer.y(), 2);
    } else {
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_EQ(opened.x() + opened.width(), place.x() + place.width());
        EXPECT_EQ(opened.y(), place.y() + place.height());
    }
}

} // namespace
