#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/WindowActivation.h"
#include "MainWindow/MainWindowFixture.h"
#include "MainWindow/Navigation/AccountMenuTransition.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

std::string nameOf(const QWidget *widget)
{
    if (!widget)
        return "nothing";
    return (QString::fromLatin1(widget->metaObject()->className()) + u" \""_s + widget->objectName()
        + u"\" "_s + widget->accessibleName())
        .toStdString();
}

// The controls Tab visits in `window` from `start` on, once round, in their order.
QList<QPointer<QWidget>> tabStopsOf(QWidget &window, QWidget &start)
{
    EXPECT_TRUE(activateAndWait(*start.window()));
    start.setFocus(Qt::TabFocusReason);
    processPendingEvents();
    QList<QPointer<QWidget>> stops;
    for (int press = 0; press < 300; ++press) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        processPendingEvents();
        focused = QApplication::focusWidget();
        if (!focused || stops.contains(focused) || focused->window() != &window)
            break;
        stops.append(focused);
    }
    EXPECT_FALSE(stops.isEmpty()) << "Tab reaches nothing from " << nameOf(&start);
    return stops;
}

// What the window shows of `stop`'s rectangle now, and of the room around it where a ring drawn
// by the widget under the stop lies.
QImage pictureOf(QWidget &stop)
{
    QWidget &window = *stop.window();
    constexpr QMargins ringRoom {6, 6, 6, 6};
    const QRect place
        = QRect(stop.mapTo(&window, QPoint()), stop.size()).marginsAdded(ringRoom) & window.rect();
    return window.grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

int differingPixels(const QImage &one, const QImage &other)
{
    if (one.size() != other.size())
        return one.width() * one.height();
    int count = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x)
            count += one.pixel(x, y) != other.pixel(x, y);
    }
    return count;
}

// Every control Tab visits in `window` from `start` looks different while it has the focus: the
// window is pictured with the control focused by Tab, then with the focus taken away, and the
// control's rectangle must change.
void expectEveryTabStopShowsFocus(QWidget &window, QWidget &start)
{
    for (const QPointer<QWidget> &stop : tabStopsOf(window, start)) {
        if (!stop || !stop->isVisible())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        processPendingEvents();
        ASSERT_EQ(QApplication::focusWidget(), stop.data()) << nameOf(stop);
        ASSERT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << nameOf(stop);
        const QImage focused = pictureOf(*stop);
        stop->clearFocus();
        processPendingEvents();
        const QImage unfocused = pictureOf(*stop);
        EXPECT_GE(differingPixels(focused, unfocused), 8) << nameOf(stop) << " shows no focus";
    }
}

class MainWindowFocusShownDesktopTest : public MainWindowFixture
{ };

TEST_F(MainWindowFocusShownDesktopTest, TheSignInScreenShowsTheFocusOfEveryTabStop)
{
    expectEveryTabStopShowsFocus(*view, *view);
}

TEST_F(MainWindowFocusShownDesktopTest, EveryPageShowsTheFocusOfEveryTabStop)
{
    signIn();
    for (const MainSection section : allCases<MainSection>()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        navigation.setSelection(section);
        processPendingEvents();
        expectEveryTabStopShowsFocus(*view, *find(u"sidebar."_s + rawValue(section)));
    }
}

TEST_F(MainWindowFocusShownDesktopTest, TheAccountMenuShowsTheFocusOfEveryTabStop)
{
    signIn();
    auto *accountRow = find<QAbstractButton>(u"sidebar.account"_s);
    ASSERT_TRUE(accountRow);
    accountRow->click();
    clock.advance(AccountMenuTransition::toggleDuration);
    processPendingEvents();
    QWidget *preferences = find(u"sidebar.account.preferences"_s);
    ASSERT_TRUE(preferences && preferences->isVisible());
    expectEveryTabStopShowsFocus(*view, *preferences);
}

class SettingsFocusShownDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsFocusShownDesktopTest, EveryPaneShowsTheFocusOfEveryTabStop)
{
    microphone.current = MicrophoneAuthorization::denied;
    model = makeModel();
    model->applyAccountSession(graceSession(), QuilloAccountStatus::signedIn, false);
    QWidget &window = showSettings();
    for (const SettingsCategory category : allCases<SettingsCategory>()) {
        SCOPED_TRACE(rawValue(category).toStdString());
        // The categories this account is offered.
        auto *entry = find<QAbstractButton>(u"settings.category."_s + rawValue(category));
        if (!entry || !entry->isVisibleTo(&window))
            continue;
        entry->click();
        processPendingEvents();
        expectEveryTabStopShowsFocus(window, *entry);
    }
}

TEST_F(SettingsFocusShownDesktopTest, TheLanguagePickerShowsTheFocusOfEveryTabStop)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_TRUE(picker);
    expectEveryTabStopShowsFocus(*picker, *picker->searchField());
}

TEST_F(SettingsFocusShownDesktopTest, TheHelpWindowShowsTheFocusOfEveryTabStop)
{
    model = makeModel();
    makeCoordinator().showHelp();
    processPendingEvents();
    QWidget &window = *coordinator->helpWindow().window();
    expectEveryTabStopShowsFocus(window, window);
}

TEST_F(SettingsFocusShownDesktopTest, TheFeedbackWindowShowsTheFocusOfEveryTabStop)
{
    FeedbackPresentation presentation {std::make_shared<InMemoryPasteboard>(),
        [](QString, QList<FeedbackUpload>) -> QCoro::Task<FeedbackPresentation::SubmissionResult> {
            co_return Cancellation {};
        }};
    presentation.setAccountEmail(u"grace@example.com"_s);
    InMemoryPreferenceDatabase windowPreferences;
    UtilityWindowController window {
        {
            .titleKey = u"feedback.title"_s,
            .initialSize = {600, 560},
            .minimumSize = {520, 460},
            .frameName = std::nullopt,
            .makeContent = [&presentation] { return new FeedbackView(presentation); },
        },
        windowPreferences};
    window.showWindow();
    processPendingEvents();
    expectEveryTabStopShowsFocus(*window.window(), *window.window());
    window.close();
    processPendingEvents();
}

class AccountDeletionFocusShownDesktopTest : public AccountDeletionSheetFixture
{ };

TEST_F(AccountDeletionFocusShownDesktopTest, TheDeletionSheetShowsTheFocusOfEveryTabStop)
{
    AccountDeletionSheet &shown = openSheet();
    QWidget *first = shown.pages().currentWidget();
    ASSERT_TRUE(first);
    expectEveryTabStopShowsFocus(*shown.window(), *first);
    reachCodeEntry();
    expectEveryTabStopShowsFocus(*shown.window(), codeField());
}

} // namespace
