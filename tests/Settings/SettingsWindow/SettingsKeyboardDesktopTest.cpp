#include "Fakes/EventLoop.h"
#include "Fakes/FocusInView.h"
#include "Fakes/WindowActivation.h"
#include "Settings/AccountDeletion/AccountDeletionSheetFixture.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// A key as the user presses it: through the window-system window, to the focused control.
void pressKey(QWidget &window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }
    processPendingEvents();
}

QString accessibleName(QWidget &widget)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(QAccessible::Name) : QString();
}

std::string describe(const QWidget *widget)
{
    return widget
        ? (QString::fromLatin1(widget->metaObject()->className()) + u" "_s + widget->objectName())
              .toStdString()
        : "nothing";
}

class SettingsKeyboardDesktopTest : public AccountDeletionSheetFixture
{
protected:
    void activate(QWidget &window) { ASSERT_TRUE(activateAndWait(window)); }

    // Tab (or Shift+Tab) round `window` until the focus comes to a control it was on before: every
    // stop on the way is a named control the user sees whole. Returns the stops in order.
    static QList<QWidget *> tabRound(QWidget &window, bool backwards = false)
    {
        QList<QWidget *> stops;
        for (int press = 0; press < 60; ++press) {
            pressKey(window, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *focused = QApplication::focusWidget();
            if (!focused) {
                ADD_FAILURE() << "no focus after " << press << " presses";
                break;
            }
            if (stops.contains(focused)) {
                EXPECT_EQ(focused, stops.first()) << describe(focused);
                break;
            }
            stops.append(focused);
            EXPECT_FALSE(qobject_cast<QScrollArea *>(focused)) << describe(focused);
            EXPECT_STRNE(focused->metaObject()->className(), "QWidget") << describe(focused);
            EXPECT_FALSE(accessibleName(*focused).isEmpty()) << describe(focused);
            EXPECT_TRUE(liesInVisiblePart(*focused)) << describe(focused);
        }
        return stops;
    }
};

// Every pane's Tab stops are its controls, named and shown, in the order they are shown; none is
// a section, a card or a scroll area.
TEST_F(SettingsKeyboardDesktopTest, EveryPaneTabsThroughItsNamedControlsInTheirOrderOnScreen)
{
    signIn();
    microphone.current = MicrophoneAuthorization::denied;
    QWidget &window = showSettings(SettingsDestination::general);
    activate(window);
    for (const SettingsCategory category : sidebarCategories()) {
        SCOPED_TRACE(rawValue(category).toStdString());
        auto *sidebarButton = find<QAbstractButton>(u"settings.category."_s + rawValue(category));
        sidebarButton->click();
        processPendingEvents();
        sidebarButton->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> stops = tabRound(window);
        const QList<QWidget *> back = tabRound(window, true);
        EXPECT_EQ(back, QList<QWidget *>(stops.crbegin(), stops.crend()));
        ASSERT_FALSE(stops.isEmpty());
        // The pane's controls come after the sidebar, top to bottom.
        int lastTop = -1;
        for (QWidget *stop : stops) {
            if (stop->objectName().startsWith(u"settings.category."_s))
                continue;
            const int top = stop->mapTo(&window, QPoint()).y();
            EXPECT_GE(top, lastTop) << describe(stop);
            lastTop = top;
        }
    }
}

// The help window and the deletion sheet begin with a named control, not a scroll area.
TEST_F(SettingsKeyboardDesktopTest, HelpAndTheDeletionSheetTabThroughNamedControlsOnly)
{
    signIn();
    makeCoordinator();
    coordinator->showHelp();
    QWidget &help = *coordinator->helpWindow().window();
    activate(help);
    EXPECT_FALSE(tabRound(help).isEmpty());

    AccountDeletionSheet &sheet = openSheet();
    activate(sheet);
    EXPECT_FALSE(tabRound(sheet).isEmpty());
}

struct DisabledControl
{
    const char *name;
    SettingsCategory category;
};

void PrintTo(const DisabledControl &control, std::ostream *out)
{
    *out << control.name;
}

class SettingsControlDuringADictationDesktopTest
    : public SettingsKeyboardDesktopTest
    , public testing::WithParamInterface<DisabledControl>
{ };

// A control that a dictation disables keeps the keyboard focus through it: the focus neither
// jumps to the sidebar nor stays elsewhere when the dictation ends.
TEST_P(SettingsControlDuringADictationDesktopTest, KeepsTheFocusThroughIt)
{
    signIn();
    QWidget &window = showSettings();
    activate(window);
    find<QAbstractButton>(u"settings.category."_s + rawValue(GetParam().category))->click();
    processPendingEvents();
    auto *control = find<QWidget>(QString::fromLatin1(GetParam().name));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isEnabled());
    control->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control);

    setPhase(DictationPhase::listening());
    processPendingEvents();
    EXPECT_FALSE(control->isEnabled());
    const QWidget *during = QApplication::focusWidget();
    EXPECT_FALSE(during && during->objectName().startsWith(u"settings.category."_s))
        << describe(during);
    setPhase(DictationPhase::idle());
    processPendingEvents();
    EXPECT_EQ(QApplication::focusWidget(), control) << describe(QApplication::focusWidget());
}

INSTANTIATE_TEST_SUITE_P(Controls, SettingsControlDuringADictationDesktopTest,
    testing::Values(DisabledControl {"settings.microphone", SettingsCategory::audio},
        DisabledControl {"settings.audio-cues", SettingsCategory::audio},
        DisabledControl {"settings.system-audio", SettingsCategory::audio},
        DisabledControl {"settings.account.delete", SettingsCategory::account}),
    [](const auto &info) {
        return QString::fromLatin1(info.param.name)
            .replace(u'.', u'_')
            .replace(u'-', u'_')
            .toStdString();
    });

// A focused language is in view whatever brought the focus there; Return and Down in the search
// take the focus to the first language that matches it.
TEST_F(SettingsKeyboardDesktopTest, AFocusedLanguageIsAlwaysInView)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_NE(picker, nullptr);
    auto *list = picker->findChild<QScrollArea *>();

    pressKey(*picker, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(),
        u"settings.interface-language."_s + rawValue(picker->listedLanguages().last()));
    EXPECT_TRUE(liesInVisiblePart(*focused));
    EXPECT_GT(list->verticalScrollBar()->value(), 0);

    // The list scrolled by the mouse to its end, Tab from the search comes to its first row.
    picker->searchField()->setFocus(Qt::MouseFocusReason);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    processPendingEvents();
    pressKey(*picker, Qt::Key_Tab);
    focused = QApplication::focusWidget();
    EXPECT_EQ(focused->objectName(), u"settings.interface-language.system"_s);
    EXPECT_TRUE(liesInVisiblePart(*focused));

    for (const int key : {Qt::Key_Down, Qt::Key_Return}) {
        picker->searchField()->setFocus(Qt::MouseFocusReason);
        picker->searchField()->setText(u"fren"_s);
        pressKey(*picker, key);
        focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(),
            u"settings.interface-language."_s + rawValue(picker->listedLanguages().first()));
        EXPECT_TRUE(liesInVisiblePart(*focused));
    }
    picker->close();
}

// After the wheel scrolled the list away from the focused language, Space first brings it back
// into view and chooses nothing; only a language the user sees is chosen.
TEST_F(SettingsKeyboardDesktopTest, SpaceChoosesOnlyALanguageTheUserSees)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_NE(picker, nullptr);
    auto *list = picker->findChild<QScrollArea *>();
    QList<InterfaceLanguage> chosen;
    QObject::connect(picker, &InterfaceLanguagePicker::languageChosen, picker,
        [&chosen](InterfaceLanguage language) { chosen.append(language); });
    pressKey(*picker, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->objectName(), u"settings.interface-language.cy"_s);

    // The wheel turned up until the list shows its first rows.
    const QPoint middle = list->viewport()->rect().center();
    for (int turn = 0; turn < 100 && list->verticalScrollBar()->value() > 0; ++turn) {
        QWheelEvent wheel(middle, list->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
        processPendingEvents();
    }
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    ASSERT_FALSE(liesInVisiblePart(*focused));

    pressKey(*picker, Qt::Key_Space);
    EXPECT_EQ(chosen, QList<InterfaceLanguage>());
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(liesInVisiblePart(*focused));

    pressKey(*picker, Qt::Key_Space);
    EXPECT_EQ(chosen, QList<InterfaceLanguage> {InterfaceLanguage::welsh});
}

} // namespace
