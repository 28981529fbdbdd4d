#include "History/HistoryPage/HistoryView.h"

#include "Fakes/CloudRecordSave.h"
#include "Fakes/AccessibilityTreeReader.h"
#include "Fakes/DrawnColours.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FocusInView.h"
#include "Fakes/HistoryPageFixture.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/SurfaceLook.h"
#include "Fakes/WindowActivation.h"
#include "History/HistoryPage/HistoryRecordText.h"
#include "History/HistoryPage/HistoryRow.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QuilloAccountSession ada {u"token"_s, u"ada"_s, u"ada@example.com"_s, true, u"Ada"_s, u"A"_s};

CloudHistoryRecord serverRecord(const QString &id, const QString &text, const QDateTime &when)
{
    CloudHistoryRecord record;
    record.id = id;
    record.clientRecordID = QUuid::createUuid();
    record.occurredAt = when;
    record.updatedAt = when;
    record.text = text;
    record.operation = u"cleanup"_s;
    record.processingOutcome = u"success"_s;
    record.sourceApplication = u"Mail"_s;
    record.deviceName = u"Studio"_s;
    return record;
}

class HistoryViewDesktopTest : public HistoryPageFixture
{
protected:
    // A time of day `daysAgo` days before the store's today.
    QDateTime at(int daysAgo, int hour, int minute) const
    {
        return QDateTime(clock.now().toLocalTime().date().addDays(-daysAgo), QTime(hour, minute));
    }

    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }
    // A local store, or one of Ada's account whose first sync has run as far as it can.
    void makeStore(bool cloud)
    {
        HistoryPageFixture::makeStore(cloud ? std::optional(ada) : std::nullopt);
        settle();
    }

    void showView()
    {
        view = std::make_unique<HistoryView>(*store);
        new AppFocusScope(view.get());
        view->resize(880, 760);
        view->show();
        settle();
    }

    // Two days of the account's history: a failed dictation to retry, a translation into Arabic
    // and a dictation whose recording plays, then yesterday's.
    void serveTwoDays()
    {
        CloudHistoryRecord failed
            = serverRecord(u"failed1"_s, u"Remind me to call the bank tomorrow"_s, at(0, 9, 42));
        failed.status = CloudHistoryStatus::failed;
        failed.audioFilename = u"failed.m4a"_s;
        CloudHistoryRecord arabic
            = serverRecord(u"arabic1"_s, u"شكرا جزيلا على مساعدتك"_s, at(0, 9, 20));
        arabic.operation = u"translation"_s;
        arabic.targetLanguage = u"ar"_s;
        arabic.sourceApplication = u"Messages"_s;
        CloudHistoryRecord playing = serverRecord(u"playing1"_s,
            u"The meeting moves to Thursday at three, in the large room on the second floor."_s,
            at(0, 8, 5));
        playing.audioFilename = u"playing.m4a"_s;
        CloudHistoryRecord yesterday
            = serverRecord(u"old1"_s, u"Buy oat milk and coffee beans"_s, at(1, 18, 30));
        yesterday.deviceName = QString();
        client->server = {failed, arabic, playing, yesterday};
    }

    HistoryRow *rowShowing(const QString &text) const
    {
        for (HistoryRow *row : view->findChildren<HistoryRow *>()) {
            const auto *label = row->findChild<QLabel *>(u"history.record.transcript"_s);
            if (label && label->text() == text)
                return row;
        }
        return nullptr;
    }

    static QAction *menuItem(HistoryRow &row, QMenu &menu, const QString &title)
    {
        row.fillMenu(menu);
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    // A key pressed and released in the page's window, as the window system delivers it.
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? u" "_s : QString());
            QCoreApplication::sendEvent(view->windowHandle(), &event);
        }
        settle();
    }

    // Forty dictations with their recordings, ten a day over four days, newest first.
    void serveForty()
    {
        for (int index = 0; index < 40; ++index) {
            CloudHistoryRecord record = serverRecord(u"r%1"_s.arg(index),
                u"Dictation number %1"_s.arg(index), at(index / 10, 22 - index % 10, 0));
            record.audioFilename = u"r%1.m4a"_s.arg(index);
            client->server.append(record);
        }
    }

    void showActiveView()
    {
        showView();
        ASSERT_TRUE(activateAndWait(*view));
    }

    // The text of the record whose row holds `widget`, and the widget's name: where the focus
    // is; empty outside the rows.
    static QString placeOf(const QWidget *widget)
    {
        for (const QWidget *row = widget; row; row = row->parentWidget()) {
            if (const auto *historyRow = qobject_cast<const HistoryRow *>(row))
                return historyRow->record()->text + u" / "_s + widget->objectName();
        }
        return QString();
    }

    void expectLooksLike(const QString &name)
    {
        settle();
        EXPECT_TRUE(matchesReferenceScreenshot(
            view->grab().toImage(), u"History/HistoryPage/Screenshots"_s, name));
    }

    void useArabic()
    {
        resources.writeTable(u"ar"_s,
            {{u"history.title"_s, u"السجل"_s}, {u"history.count.other"_s, u"%@ إملاءات"_s},
                {u"history.cloud.title"_s, u"محفوظ في حسابك"_s},
                {u"history.cloud.detail"_s, u"تُحفظ إملاءاتك وتسجيلاتها في حساب Quillo."_s},
                {u"history.retention.30"_s, u"30 يومًا"_s},
                {u"history.search.placeholder"_s, u"ابحث في سجلك"_s},
                {u"history.today"_s, u"اليوم"_s}, {u"history.yesterday"_s, u"أمس"_s},
                {u"history.status.failed"_s, u"فشل"_s}, {u"history.audio.play"_s, u"تشغيل"_s},
                {u"history.audio.pause"_s, u"إيقاف مؤقت"_s},
                {u"history.retry"_s, u"إعادة المحاولة"_s},
                {u"history.translation.success"_s, u"مترجم إلى %@"_s},
                {u"translation.language.ar"_s, u"العربية"_s},
                {u"account.error.unauthorized"_s, u"انتهت صلاحية جلستك. سجّل الدخول مرة أخرى."_s},
                {u"history.unavailable.title"_s, u"تعذّر تحميل سجلك"_s},
                {u"history.unavailable.message"_s, u"سيظهر هنا بمجرد مزامنته مرة أخرى."_s}});
        L10n::setResourceDirectory(resources.path());
        L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
        settle();
    }

    TemporaryResourceFolder resources;
};

TEST_F(HistoryViewDesktopTest, AnEmptyHistoryThenASearchWithoutMatchAndClearingAll)
{
    makeStore(false);
    showView();
    auto *clear = view->findChild<QAction *>(u"history.clear.action"_s);
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(view->findChild<MainPageHeader *>()->findChildren<QLabel *>().last()->text(),
        L10n::format(u"history.count.other", {u"0"_s}));
    expectLooksLike(u"history-empty"_s);

    store->saveLocalRecord(u"First note"_s, u"Mail"_s, QUuid::createUuid(), {});
    store->saveLocalRecord(u"Second note"_s, std::nullopt, QUuid::createUuid(), {});
    settle();
    EXPECT_EQ(view->findChildren<HistoryRow *>().size(), 2);
    view->setSearchText(u"zzz"_s);
    settle();
    EXPECT_TRUE(view->findChildren<HistoryRow *>().isEmpty());
    EXPECT_EQ(view->findChild<QLabel *>(u"history.empty.title"_s)->text(),
        L10n::string(u"history.search.empty.title"));
    EXPECT_TRUE(clear->isEnabled());
    expectLooksLike(u"history-search-no-match"_s);

    ConfirmationAlert::setNextAnswer(false);
    clear->trigger();
    EXPECT_EQ(store->records().size(), 2);
    EXPECT_EQ(ConfirmationAlert::lastQuestion()->title,
        L10n::string(u"history.clear.confirmation_title"));
    ConfirmationAlert::setNextAnswer(true);
    clear->trigger();
    settle();
    EXPECT_TRUE(store->records().isEmpty());
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(HistoryViewDesktopTest, TwoDaysOfTheAccountsHistoryWithTheirActions)
{
    serveTwoDays();
    makeStore(true);
    showView();
    ASSERT_EQ(view->findChildren<HistoryRow *>().size(), 4);
    HistoryRow *playing = rowShowing(client->server[2].text);
    ASSERT_TRUE(playing);
    playing->findChild<QToolButton *>(u"history.record.play"_s)->click();
    settle();
    ASSERT_EQ(players.played.size(), 1);
    playing = rowShowing(client->server[2].text);
    EXPECT_EQ(playing->findChild<QToolButton *>(u"history.record.play"_s)->text(),
        L10n::string(u"history.audio.pause"));
    EXPECT_EQ(rowShowing(client->server[0].text)
                  ->findChild<QToolButton *>(u"history.record.play"_s)
                  ->text(),
        L10n::string(u"history.audio.play"));
    expectLooksLike(u"history-records"_s);

    const auto *arabic
        = rowShowing(client->server[1].text)->findChild<QLabel *>(u"history.record.transcript"_s);
    EXPECT_TRUE(arabic->alignment() & Qt::AlignRight);

    rowShowing(client->server[0].text)
        ->findChild<QToolButton *>(u"history.record.retry"_s)
        ->click();
    settle();
    EXPECT_TRUE(client->calls.contains(u"retryRecord"_s));

    QMenu menu;
    HistoryRow *yesterday = rowShowing(client->server[3].text);
    menuItem(*yesterday, menu, L10n::string(u"common.delete"))->trigger();
    settle();
    EXPECT_EQ(client->server.size(), 3);
    EXPECT_FALSE(rowShowing(u"Buy oat milk and coffee beans"_s));
}

// A row made before a change of the interface language names its actions button in the new one.
TEST_F(HistoryViewDesktopTest, ARowsActionsButtonIsNamedInTheLanguageInForce)
{
    serveTwoDays();
    makeStore(true);
    showView();
    const QPointer<QToolButton> actions
        = rowShowing(client->server[0].text)->findChild<QToolButton *>(u"history.record.actions"_s);
    ASSERT_TRUE(actions);
    const QString english = actions->accessibleName();
    ASSERT_EQ(english, L10n::string(u"history.record.actions"));

    L10n::setInterfaceLanguage(InterfaceLanguage::german);
    settle();
    ASSERT_NE(L10n::string(u"history.record.actions"), english);
    ASSERT_TRUE(actions) << "the row is kept";
    EXPECT_EQ(actions->accessibleName(), L10n::string(u"history.record.actions"));
}

TEST_F(HistoryViewDesktopTest, TheAccountsHistoryInArabic)
{
    useArabic();
    serveTwoDays();
    makeStore(true);
    showView();
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    expectLooksLike(u"history-records-arabic"_s);
}

TEST_F(HistoryViewDesktopTest, CopyWritesTheTextUnchangedOverWhateverTheClipboardHeld)
{
    makeStore(false);
    store->saveLocalRecord(u"  spaced out  "_s, std::nullopt, QUuid::createUuid(), {});
    showView();
    auto *held = new QMimeData;
    held->setData(u"image/png"_s, "png");
    QGuiApplication::clipboard()->setMimeData(held);
    QMenu menu;
    menuItem(*view->findChild<HistoryRow *>(), menu, L10n::string(u"common.copy"))->trigger();
    settle();
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(copied->text(), u"  spaced out  "_s);
    EXPECT_FALSE(copied->hasFormat(u"image/png"_s));
}

TEST_F(HistoryViewDesktopTest, OnlyACloudBackedBannerOpensTheSettings)
{
    for (const bool cloud : {false, true}) {
        SCOPED_TRACE(cloud ? "cloud" : "local");
        makeStore(cloud);
        showView();
        int requested = 0;
        QObject::connect(
            view.get(), &HistoryView::settingsRequested, [&requested] { ++requested; });
        auto *banner = view->findChild<QWidget *>(u"history.banner"_s);
        const QPoint centre = banner->mapTo(view.get(), banner->rect().center());
        QWidget *target = view->childAt(centre);
        ASSERT_TRUE(target);
        const QPointF local = target->mapFrom(view.get(), centre);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        }
        settle();
        EXPECT_EQ(requested, cloud ? 1 : 0);
    }
}

TEST_F(HistoryViewDesktopTest, AHistoryThatIsOff)
{
    client->retentionDays = 0;
    makeStore(true);
    showView();
    EXPECT_EQ(view->findChild<QLabel *>(u"history.empty.title"_s)->text(),
        L10n::string(u"history.disabled.title"));
    expectLooksLike(u"history-disabled"_s);
    view->setSearchText(u"a"_s);
    settle();
    EXPECT_EQ(view->findChild<QLabel *>(u"history.empty.title"_s)->text(),
        L10n::string(u"history.search.empty.title"));
}

// The first sync of an account refused partway (its preferences read, its record pages answered
// 401) loaded nothing: the page says so beside the error and counts nothing, rather than call
// the history empty.
TEST_F(HistoryViewDesktopTest, AFirstSyncRefusedPartwaySaysTheHistoryWasNotLoaded)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        view.reset();
        if (arabic)
            useArabic();
        serveTwoDays();
        client->failures.insert(u"fetchRecords"_s, CloudHistoryClientError::unauthorized);
        makeStore(true);
        ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
        showView();
        ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
        settle();
        EXPECT_TRUE(store->hasLoadedRetention());
        EXPECT_TRUE(view->findChildren<HistoryRow *>().isEmpty());
        const auto *error = view->findChild<QuilloTextLabel *>(u"history.error"_s);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->title(), L10n::string(u"account.error.unauthorized"));
        EXPECT_TRUE(
            view->findChild<MainPageHeader *>()->findChildren<QLabel *>().last()->text().isEmpty());
        EXPECT_EQ(view->findChild<QLabel *>(u"history.empty.title"_s)->text(),
            L10n::string(u"history.unavailable.title"));
        EXPECT_EQ(view->findChild<QLabel *>(u"history.empty.message"_s)->text(),
            L10n::string(u"history.unavailable.message"));
        expectLooksLike(arabic ? u"history-unavailable-arabic"_s : u"history-unavailable"_s);

        client->failures.clear();
        store->refresh();
        ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
        settle();
        EXPECT_EQ(view->findChildren<HistoryRow *>().size(), 4);
        EXPECT_FALSE(error->isVisible());
    }
}

// A sync the server refuses partway, after the account's preferences (an upload, then the record
// pages answered 401), leaves the page as it was, the waiting dictation with it, and says why;
// the history stays the signed-in account's.
TEST_F(HistoryViewDesktopTest, ASyncRefusedPartwayKeepsWhatThePageShowed)
{
    serveTwoDays();
    makeStore(true);
    showView();
    ASSERT_EQ(view->findChildren<HistoryRow *>().size(), 4);
    const auto count = [&] {
        return view->findChild<MainPageHeader *>()->findChildren<QLabel *>().last()->text();
    };
    const auto error = [&] {
        const auto *line = view->findChild<QuilloTextLabel *>(u"history.error"_s);
        return line->isVisible() ? line->title() : QString();
    };

    client->failures.insert(u"uploadRecord"_s, CloudHistoryClientError::unauthorized);
    ASSERT_EQ(saveCloudRecord(*store, dictationWithoutAudio(u"Just dictated"_s)),
        HistorySaveResult::persisted);
    // The queued recording is read on a worker.
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
    settle();
    EXPECT_EQ(store->records().size(), 5);
    EXPECT_TRUE(rowShowing(u"Just dictated"_s));
    EXPECT_EQ(count(), L10n::format(u"history.count.other", {u"5"_s}));
    EXPECT_EQ(error(), L10n::string(u"account.error.unauthorized"));

    client->failures.clear();
    client->failures.insert(u"fetchRecords"_s, CloudHistoryClientError::unauthorized);
    store->refresh();
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
    settle();
    EXPECT_EQ(store->records().size(), 5);
    EXPECT_TRUE(rowShowing(u"Just dictated"_s));
    EXPECT_TRUE(rowShowing(client->server[0].text));
    EXPECT_EQ(count(), L10n::format(u"history.count.other", {u"5"_s}));
    EXPECT_FALSE(view->findChild<QWidget *>(u"history.empty"_s)->isVisible());
    EXPECT_EQ(error(), L10n::string(u"account.error.unauthorized"));
    EXPECT_EQ(store->currentSession(), ada);
}

// A keyboard user tabs to a row's Play button and presses Space: the row becomes the playing one
// in place, so the same button keeps the focus, now saying Pause, and Space pauses.
TEST_F(HistoryViewDesktopTest, TheFocusedPlayButtonKeepsTheFocusSoSpacePausesIt)
{
    serveTwoDays();
    makeStore(true);
    showView();
    ASSERT_TRUE(activateAndWait(*view));
    const QString text = client->server[2].text;
    QPointer<QToolButton> play
        = rowShowing(text)->findChild<QToolButton *>(u"history.record.play"_s);
    view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != play; ++presses)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), play) << "Tab never reached the Play button";

    pressKey(Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return store->playingRecordID().has_value(); }));
    settle();
    ASSERT_TRUE(play) << "the row was made anew when its playback started";
    EXPECT_EQ(QApplication::focusWidget(), play);
    EXPECT_EQ(play->text(), L10n::string(u"history.audio.pause"));

    pressKey(Qt::Key_Space);
    settle();
    EXPECT_EQ(store->playingRecordID(), std::nullopt);
    ASSERT_EQ(players.played.size(), 1);
    EXPECT_FALSE(players.played[0]->alive);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->text(), L10n::string(u"history.audio.play"));
    EXPECT_EQ(QApplication::focusWidget(), play);
}

// A keyboard user walks the whole history with Tab and back with Shift+Tab: every row of every day
// in turn, its Play and then its actions button, each scrolled into view when it gets the
// focus; the rows are still made only around the view and the focus.
TEST_F(HistoryViewDesktopTest, TabAndShiftTabWalkEveryRowOfEveryDayInView)
{
    serveForty();
    makeStore(true);
    showActiveView();
    auto *list = view->findChild<QAbstractScrollArea *>(u"history.list"_s);
    QStringList expected;
    for (const CloudHistoryRecord &record : std::as_const(client->server)) {
        for (const QString &control : {u"history.record.play"_s, u"history.record.actions"_s})
            expected.append(record.text + u" / "_s + control);
    }

    view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list) << "the search field comes before the list";
    QStringList walked;
    for (int presses = 0; presses < 200; ++presses) {
        pressKey(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const QString place = placeOf(focused);
        if (place.isEmpty())
            break;
        EXPECT_TRUE(liesInVisiblePart(*focused)) << place.toStdString();
        walked.append(place);
    }
    EXPECT_EQ(walked.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_GT(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum() / 2);
    EXPECT_LT(view->findChildren<HistoryRow *>().size(), 16);

    // From the first control after the list, Shift+Tab comes to the last row, and back up to the
    // list's own stop.
    view->findChild<QToolButton *>(u"history.clear.menu"_s)->setFocus(Qt::TabFocusReason);
    list->verticalScrollBar()->setValue(0);
    settle();
    walked.clear();
    for (int presses = 0; presses < 200; ++presses) {
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const QString place = placeOf(focused);
        if (place.isEmpty()) {
            EXPECT_EQ(focused, list);
            break;
        }
        EXPECT_TRUE(liesInVisiblePart(*focused)) << place.toStdString();
        walked.prepend(place);
    }
    EXPECT_EQ(walked.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_LT(view->findChildren<HistoryRow *>().size(), 16);
}

// A screen reader reads the whole page over the accessibility bus while Tab walks the forty rows
// and the rows left behind are dropped: once from another process that presses Tab through the X
// server and reads after each press, once from a thread that reads again and again while Tab is
// pressed here. The program survives both.
TEST_F(HistoryViewDesktopTest, AScreenReaderReadingThePageWhileTabWalksTheRows)
{
    serveForty();
    makeStore(true);
    showActiveView();
    view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(tabWithAScreenReaderReading(40));
    EXPECT_FALSE(placeOf(QApplication::focusWidget()).isEmpty());

    view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
    AccessibilityTreeReader reader;
    ASSERT_TRUE(reader.started());
    for (int presses = 0; presses < 90; ++presses) {
        pressKey(Qt::Key_Tab);
        ASSERT_TRUE(reader.waitForAnswers(30));
    }
    EXPECT_GT(reader.walks(), 0);
}

// A keyboard user deletes a record through its "…" and the menu's Delete: the focus goes to the
// same button of the row after it, or of the row before it when it was the last, for a record of
// the server and for one still waiting to upload.
TEST_F(HistoryViewDesktopTest, DeletingARecordByKeyboardLeavesTheFocusOnTheNextRow)
{
    struct Case
    {
        const char *deleted;
        const char *focusedAfter;
    };
    // Today's records, the one waiting to upload (saved at the clock's now, early today) last
    // among them, then yesterday's.
    const char *meeting
        = "The meeting moves to Thursday at three, in the large room on the second floor.";
    for (const Case &deletion : {Case {"شكرا جزيلا على مساعدتك", meeting},
             Case {"Waiting to upload", "Buy oat milk and coffee beans"},
             Case {"Buy oat milk and coffee beans", "Waiting to upload"}}) {
        SCOPED_TRACE(deletion.deleted);
        serveTwoDays();
        makeStore(true);
        client->failures.insert(u"uploadRecord"_s, CloudHistoryClientError::unauthorized);
        ASSERT_EQ(saveCloudRecord(*store, dictationWithoutAudio(u"Waiting to upload"_s)),
            HistorySaveResult::persisted);
        ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
        showActiveView();
        const QString deleted = QString::fromUtf8(deletion.deleted);
        ASSERT_TRUE(rowShowing(deleted));
        auto *actions = rowShowing(deleted)->findChild<QToolButton *>(u"history.record.actions"_s);
        view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
        for (int presses = 0; presses < 30 && QApplication::focusWidget() != actions; ++presses)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), actions);

        pressKey(Qt::Key_Space);
        auto *menu = view->findChild<QMenu *>(u"history.record.menu"_s);
        ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
        // Delete is the menu's last item: Up from no item comes to it.
        for (const int key : {Qt::Key_Up, Qt::Key_Return}) {
            for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &event);
            }
        }
        ASSERT_TRUE(processEventsUntil([&] { return !rowShowing(deleted); }));
        settle();

        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(placeOf(focused).toStdString(),
            (QString::fromUtf8(deletion.focusedAfter) + u" / history.record.actions"_s)
                .toStdString());
        EXPECT_TRUE(liesInVisiblePart(*focused));
        view.reset();
        store.reset();
        client = std::make_shared<FakeCloudHistoryClient>();
        QDir(root.path() + u"/CloudHistory"_s).removeRecursively();
    }
}

// A screen reader tells the rows apart: each row, and each of its buttons, says the record's time
// and the start of its text.
TEST_F(HistoryViewDesktopTest, EveryRowAndItsButtonsSayWhichRecordTheyActOn)
{
    serveForty();
    client->server[1].text = u"A very long dictation that goes on well past the start a screen "
                             u"reader says of it"_s;
    makeStore(true);
    showActiveView();
    const auto description = [](QWidget &widget) {
        return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Description);
    };
    for (const auto &[index, start] : {std::pair {0, u"Dictation number 0"_s},
             std::pair {1, u"A very long dictation that goes on well\u2026"_s}}) {
        HistoryRow *row = rowShowing(client->server[index].text);
        ASSERT_TRUE(row);
        const QString time = row->findChild<QLabel *>(u"history.record.time"_s)->text();
        const QString identity = time + u", "_s + start;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), identity);
        for (const QString &button : {u"history.record.play"_s, u"history.record.actions"_s})
            EXPECT_EQ(description(*row->findChild<QToolButton *>(button)), identity);
    }
}

// A sync brings newer records above the row whose button has the focus: the button stays where
// the user sees it.
TEST_F(HistoryViewDesktopTest, NewerRecordsAboveTheFocusedRowKeepItInView)
{
    serveForty();
    makeStore(true);
    showActiveView();
    view->findChild<QLineEdit *>(u"history.search"_s)->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 8; ++presses)
        pressKey(Qt::Key_Tab);
    QPointer<QWidget> focused = QApplication::focusWidget();
    ASSERT_FALSE(placeOf(focused).isEmpty());
    const QPoint before = focused->mapTo(view.get(), QPoint(0, 0));

    for (int index = 0; index < 12; ++index) {
        CloudHistoryRecord record = serverRecord(
            u"n%1"_s.arg(index), u"Newer dictation %1"_s.arg(index), at(0, 23, 59 - index));
        client->server.prepend(record);
    }
    store->refresh();
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
    settle();
    ASSERT_EQ(store->records().size(), 52);
    ASSERT_TRUE(focused);
    EXPECT_EQ(QApplication::focusWidget(), focused.data());
    EXPECT_TRUE(liesInVisiblePart(*focused));
    EXPECT_EQ(focused->mapTo(view.get(), QPoint(0, 0)), before);
}

// The line said of a record without text follows a change of the interface language.
TEST_F(HistoryViewDesktopTest, TheNoTextLineFollowsTheLanguage)
{
    CloudHistoryRecord blank = serverRecord(u"blank1"_s, u"   "_s, at(0, 9, 0));
    client->server = {blank};
    makeStore(true);
    showView();
    const auto *line = view->findChild<QLabel *>(u"history.record.no_text"_s);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), L10n::string(u"history.record.no_text"));
    resources.writeTable(u"ar"_s, {{u"history.record.no_text"_s, u"لم يُتعرف على أي نص."_s}});
    L10n::setResourceDirectory(resources.path());
    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    settle();
    line = view->findChild<QLabel *>(u"history.record.no_text"_s);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), u"لم يُتعرف على أي نص."_s);
}

// After Page Down on the list's own stop, Tab goes to the first row in view and shows it whole.
TEST_F(HistoryViewDesktopTest, TabAfterPageDownShowsTheFocusedRowWhole)
{
    serveForty();
    makeStore(true);
    showActiveView();
    auto *list = view->findChild<QAbstractScrollArea *>(u"history.list"_s);
    list->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 3; ++presses)
        pressKey(Qt::Key_PageDown);
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    pressKey(Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_FALSE(placeOf(focused).isEmpty());
    EXPECT_TRUE(liesInVisiblePart(*focused));
    EXPECT_LE(std::abs(list->verticalScrollBar()->value() - scrolled), list->viewport()->height());
}

// The banner of a cloud-backed history and the list draw the focus ring when Tab brings the focus
// to them; the search field is named for screen readers.
TEST_F(HistoryViewDesktopTest, TheBannerAndTheListShowTheFocusAndTheSearchIsNamed)
{
    serveForty();
    makeStore(true);
    showActiveView();
    auto *search = view->findChild<QLineEdit *>(u"history.search"_s);
    EXPECT_EQ(search->accessibleName(), L10n::string(u"history.search.placeholder"));
    auto *list = view->findChild<QAbstractScrollArea *>(u"history.list"_s);
    EXPECT_EQ(list->accessibleName(), L10n::string(u"history.title"));
    auto *banner = view->findChild<QAbstractButton *>(u"history.banner"_s);
    // The accent colour along the middle of the top edge of `control`.
    const auto showsRing = [this](const QWidget &control) {
        const QImage picture = view->grab().toImage();
        const QPoint top = control.mapTo(view.get(), QPoint(control.width() / 2, 1));
        const QColor drawn = picture.pixelColor(top);
        const QColor accent = view->palette().color(QPalette::Highlight);
        return std::abs(drawn.red() - accent.red()) <= 40
            && std::abs(drawn.green() - accent.green()) <= 40
            && std::abs(drawn.blue() - accent.blue()) <= 40;
    };
    EXPECT_FALSE(showsRing(*banner));
    EXPECT_FALSE(showsRing(*list));

    search->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), banner);
    EXPECT_TRUE(showsRing(*banner));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_TRUE(showsRing(*list));
    EXPECT_FALSE(showsRing(*banner));
}

// Text selected in a row stays selected while the store publishes again and again: a retry of
// another record (it changes in place, then is polled every 2 s) and a sync.
TEST_F(HistoryViewDesktopTest, ASelectionInARowSurvivesRetriesAndSyncs)
{
    serveTwoDays();
    client->retrySteps = {CloudHistoryStatus::processing, CloudHistoryStatus::processing,
        CloudHistoryStatus::completed};
    makeStore(true);
    showView();
    ASSERT_TRUE(activateAndWait(*view));
    const QString text = client->server[2].text;
    QPointer<QLabel> label = rowShowing(text)->findChild<QLabel *>(u"history.record.transcript"_s);
    label->setFocus(Qt::MouseFocusReason);
    label->setSelection(0, 11);
    ASSERT_EQ(label->selectedText(), u"The meeting"_s);
    const auto stillSelected = [&] {
        return label && label->selectedText() == u"The meeting"_s
            && QApplication::focusWidget() == label;
    };

    client->calls.clear();
    rowShowing(client->server[0].text)
        ->findChild<QToolButton *>(u"history.record.retry"_s)
        ->click();
    settle();
    ASSERT_EQ(store->records()[0]->cloudStatus, u"queued"_s);
    EXPECT_TRUE(stillSelected()) << "lost when the retried record changed";
    for (int poll = 0; poll < 3; ++poll) {
        clock.advance(HistoryStore::retryPollInterval);
        settle();
        EXPECT_TRUE(stillSelected()) << "lost at poll " << poll;
    }
    EXPECT_EQ(client->calls.count(u"fetchRecords"_s), 3);
    EXPECT_FALSE(rowShowing(client->server[0].text)
                     ->findChild<QToolButton *>(u"history.record.retry"_s)
                     ->isVisible());

    store->refresh();
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRefreshing(); }));
    settle();
    EXPECT_TRUE(stillSelected()) << "lost at a sync";
}

// A record that fails again after a retry warns in the full orange, though its captions were
// grey while it waited.
TEST_F(HistoryViewDesktopTest, ARecordFailingAgainAfterARetryWarnsInFullOrange)
{
    serveTwoDays();
    client->server[0].sourceApplication = u"Messages"_s;
    client->retrySteps = {CloudHistoryStatus::processing, CloudHistoryStatus::failed};
    makeStore(true);
    showView();
    HistoryRow *row = rowShowing(client->server[0].text);
    ASSERT_TRUE(row);
    row->findChild<QToolButton *>(u"history.record.retry"_s)->click();
    settle();
    ASSERT_EQ(store->records()[0]->cloudStatus, u"queued"_s);
    for (int poll = 0; poll < 2; ++poll) {
        clock.advance(HistoryStore::retryPollInterval);
        settle();
    }

    ASSERT_EQ(store->records()[0]->cloudStatus, u"failed"_s);
    const QColor orange = mainPageWarningColor();
    for (const QString &name : {u"history.record.source"_s, u"history.record.state"_s}) {
        SCOPED_TRACE(qPrintable(name));
        auto *caption = row->findChild<QWidget *>(name);
        ASSERT_TRUE(caption && caption->isVisible());
        // Small glyphs cover few whole pixels: the drawn colour is the orange to a few units,
        // where half strength would be far paler.
        const QColor drawn = mostSaturatedColour(*caption);
        EXPECT_LE(std::abs(drawn.red() - orange.red()) + std::abs(drawn.green() - orange.green())
                + std::abs(drawn.blue() - orange.blue()),
            8)
            << qPrintable(drawn.name());
    }
}

// A record's text sits at the page's trailing edge when it is right-to-left, else at its leading
// edge, the edges placed by the interface language's direction; a change of that direction moves
// it. The text itself keeps its own direction.
TEST_F(HistoryViewDesktopTest, ARecordsTextSitsAtTheEdgeThePagesDirectionGives)
{
    struct Case
    {
        const char *name;
        Qt::LayoutDirection page;
        bool isRTL;
        Qt::AlignmentFlag edge;
    };
    const Case cases[] = {
        {"English page, English text", Qt::LeftToRight, false, Qt::AlignLeft},
        {"English page, Arabic text", Qt::LeftToRight, true, Qt::AlignRight},
        {"Arabic page, English text", Qt::RightToLeft, false, Qt::AlignRight},
        {"Arabic page, Arabic text", Qt::RightToLeft, true, Qt::AlignLeft},
    };
    const auto edgeOf = [](const QLabel &label) {
        return QStyle::visualAlignment(label.layoutDirection(), label.alignment())
            & (Qt::AlignLeft | Qt::AlignRight);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.setLayoutDirection(c.page);
        HistoryRecordText text(
            HistoryRecordTextPresentation {u"text"_s}, c.isRTL, std::nullopt, true, &page);
        EXPECT_EQ(edgeOf(text), c.edge);
        EXPECT_EQ(text.layoutDirection(), c.isRTL ? Qt::RightToLeft : Qt::LeftToRight);
        page.setLayoutDirection(c.page == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(edgeOf(text), c.edge == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft)
            << "the page's direction changed";
    }
}

// A failed translation's caption, in the languages whose words make it longer, takes the lines
// its text needs: none is cut in half inside a one-line box.
TEST_F(HistoryViewDesktopTest, AFailedTranslationsCaptionShowsWholeInEveryLanguage)
{
    CloudHistoryRecord failed = serverRecord(u"failed1"_s, u"Bonjour à tous"_s, at(0, 9, 42));
    failed.operation = u"translation"_s;
    failed.targetLanguage = u"en"_s;
    failed.processingOutcome = u"translation_failed"_s;
    client->server = {failed};
    makeStore(true);
    for (const InterfaceLanguage language : {InterfaceLanguage::english,
             InterfaceLanguage::french, InterfaceLanguage::german, InterfaceLanguage::greek}) {
        SCOPED_TRACE(englishName(language).toStdString());
        L10n::setInterfaceLanguage(language);
        for (const int width : {880, 520}) {
            showView();
            view->resize(width, 760);
            settle();
            HistoryRow *row = rowShowing(u"Bonjour à tous"_s);
            ASSERT_NE(row, nullptr);
            const auto *caption = row->findChild<QWidget *>(u"history.record.translation"_s);
            ASSERT_NE(caption, nullptr);
            ASSERT_TRUE(caption->isVisible());
            EXPECT_TRUE(showsEveryControlWhole(*row)) << "at a width of " << width;
        }
    }
}

} // namespace
