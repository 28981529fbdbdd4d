/*
 * Checks AppFocusScope on real windows: when keyboard focus is drawn, which events the scope sees,
 * and how open windows follow the interface language. The helpers send keys and clicks to a
 * window's window-system window, and Qt passes them on to the widgets. The outcome is read from
 * the window's WA_KeyboardFocusChange attribute. A window has to be shown before a helper can send
 * to it, since its window handle does not exist earlier.
 */
#include "Views/WindowScope/AppFocusScope.h"

#include "Fakes/EventLoop.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// A window with a text field and a button, wrapped in a scope and shown.
struct ScopedWindow
{
    ScopedWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(button);
        // The scope is handed the window before the first show, so it has to pick up the
        // window-system window when that appears.
        new AppFocusScope(&window);
        window.show();
    }

    bool drawsKeyboardFocus() const { return window.testAttribute(Qt::WA_KeyboardFocusChange); }

    // Makes the window the active one, as the window manager does when the user switches to it.
    bool activate() { return activateAndWait(window); }

    // The layout makes the field and the button children of this window, which deletes them. The
    // pointers stay valid as long as the struct lives.
    QWidget window;
    QLineEdit *field = new QLineEdit;
    QPushButton *button = new QPushButton(u"Button"_s);
};

// Key and mouse events reach a window's widgets through its window-system window, as here.
void pressKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Only the press is sent, since focus drawing reacts to keys going down. windowHandle() is
    // null until the window has been shown.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
}

void click(QWidget *receiver)
{
    // The centre is needed in two systems besides the widget's own: relative to the window, where
    // the event is delivered, and global. Without a release the button is pressed but not clicked.
    const QPointF centre = QRectF(receiver->rect()).center();
    const QPointF inWindow = receiver->mapTo(receiver->window(), centre);
    QMouseEvent press(QEvent::MouseButtonPress, inWindow, receiver->mapToGlobal(centre),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver->window()->windowHandle(), &press);
}

class AppFocusScopeDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }
};

TEST_F(AppFocusScopeDesktopTest, KeyboardFocusIsDrawnAfterTabUntilAClickInTheSameWindow)
{
    ScopedWindow scoped;
    ScopedWindow other;
    ASSERT_TRUE(scoped.activate());
    EXPECT_FALSE(scoped.drawsKeyboardFocus());

    // Control+Tab is a shortcut rather than a move of the focus, so it must leave the attribute
    // off. Shift+Tab arrives as Key_Backtab and does count.
    pressKey(&scoped.window, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(scoped.drawsKeyboardFocus());
    pressKey(&scoped.window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(scoped.drawsKeyboardFocus());

    click(other.button);
    EXPECT_TRUE(scoped.drawsKeyboardFocus()) << "a click in another window changes nothing here";
    // Typing a letter neither starts nor ends keyboard navigation.
    pressKey(&scoped.window, Qt::Key_A);
    EXPECT_TRUE(scoped.drawsKeyboardFocus());
    click(scoped.button);
    EXPECT_FALSE(scoped.drawsKeyboardFocus());

    pressKey(&scoped.window, Qt::Key_Tab);
    EXPECT_TRUE(scoped.drawsKeyboardFocus());
    // The deactivation goes to the widget itself, not to its window-system window as the keys and
    // clicks do.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&scoped.window, &deactivate);
    EXPECT_FALSE(scoped.drawsKeyboardFocus());
}

TEST_F(AppFocusScopeDesktopTest, TheScopeWatchesItsOwnWindowAndNoOtherEvents)
{
    QWidget window;
    auto *scope = new AppFocusScope(&window);
    EXPECT_EQ(scope->watchedWindow(), nullptr) << "no window-system window before the first show";
    window.show();
    EXPECT_EQ(scope->watchedWindow(), window.windowHandle());

    ScopedWindow scoped;
    ASSERT_TRUE(scoped.activate());
    pressKey(&scoped.window, Qt::Key_Tab);
    EXPECT_TRUE(scoped.drawsKeyboardFocus());
    // The application's events pass no filter of the scope: a click sent to a widget directly,
    // not through its window, goes unseen.
    const QPointF centre = QRectF(scoped.button->rect()).center();
    // The position is in the button's own coordinates here, because no window translates it on the
    // way.
    QMouseEvent press(QEvent::MouseButtonPress, centre, scoped.button->mapToGlobal(centre),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(scoped.button, &press);
    EXPECT_TRUE(scoped.drawsKeyboardFocus());
}

TEST_F(AppFocusScopeDesktopTest, OpenWindowsSwitchDirectionAndLocaleWithTheInterfaceLanguage)
{
    // A fixed list of preferred languages makes the test start in English whatever the system's
    // language is.
    L10n::setPreferredLanguagesProvider([] { return QStringList {u"en"_s}; });
    processPendingEvents();
    ScopedWindow scoped;
    EXPECT_EQ(scoped.field->layoutDirection(), Qt::LeftToRight);

    L10n::setInterfaceLanguage(InterfaceLanguage::arabic);
    // The direction and locale are read only after the pending events have run, so a change that
    // reaches the widgets through the event queue is seen too.
    processPendingEvents();
    EXPECT_EQ(scoped.field->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(scoped.field->locale(), QLocale(u"ar"_s));

    L10n::setInterfaceLanguage(InterfaceLanguage::english);
    processPendingEvents();
    EXPECT_EQ(scoped.button->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(scoped.button->locale(), QLocale(u"en"_s));
}

} // namespace
