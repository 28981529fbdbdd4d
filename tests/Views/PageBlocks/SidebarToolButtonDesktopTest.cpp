/*
 * Checks a sidebar row in two ways: by the pixels of its symbol in several languages, and by what
 * it reports after real mouse and key events. The row's selection belongs to its caller: a gesture
 * emits clicked and leaves the selected state as it was. The second test therefore reads the click
 * count, isSelected and the accessible state side by side after each gesture.
 */
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class SidebarToolButtonDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets cannot be created without a QApplication, so a run with another application
        // object, or none, skips these tests.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }

    // The symbol's frame of a writing-style row in a window of `language`, laid out left to
    // right so that only the symbol's own form can differ.
    static QImage symbolOf(const char *language, std::optional<QLocale> iconLocale)
    {
        SidebarToolButton button(
            u"Writing styles"_s, u"waveform.path.ecg.text"_s, 16, std::move(iconLocale));
        // The locale is set on the button itself, so the application's language plays no part in
        // the picture.
        button.setLocale(QLocale(QString::fromLatin1(language)));
        button.setLayoutDirection(Qt::LeftToRight);
        button.resize(200, 36);
        // grab renders the button without showing it. The strip starts at x 12 and is 16 wide, the
        // symbol size passed above, so the label stays out of the comparison.
        return button.grab(QRect(12, 0, 16, 36)).toImage();
    }
};

TEST_F(SidebarToolButtonDesktopTest, TheIconLocalePinsTheSymbolsFormInEveryInterfaceLanguage)
{
    const QImage english = symbolOf("en", std::nullopt);
    EXPECT_NE(symbolOf("ar", std::nullopt), english) << "right to left, its text lines mirror";
    EXPECT_EQ(symbolOf("ar", QLocale(u"en"_s)), english);
    EXPECT_EQ(symbolOf("he", QLocale(u"en"_s)), english);
    EXPECT_EQ(symbolOf("de", std::nullopt), english) << "a left-to-right script keeps it";
}

// A screen reader meets every row as a page tab and calls the current page selected for as long
// as it is: a click or Space on the selected row asks the caller again and leaves the row
// selected; only the caller unselects it.
TEST_F(SidebarToolButtonDesktopTest, TheSelectedRowStaysSelectedWhenClickedOrSpacedAgain)
{
    QWidget window;
    // The window is the button's parent and deletes it, which is why the plain new needs no
    // matching delete.
    auto *button = new SidebarToolButton(
        u"General"_s, u"slider.horizontal.3"_s, std::nullopt, std::nullopt, &window);
    button->resize(156, 36);
    window.show();
    button->setFocus();
    int asked = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&asked] { ++asked; });
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
    // The row must be selectable without being checkable, although it is a QAbstractButton: a
    // checkable state would be read out as a check box or toggle, not as the current page.
    const auto readAsPageTab = [read] {
        return read->role() == QAccessible::PageTab && read->state().selectable
            && !read->state().checkable && !read->state().checked;
    };

    const QPointF centre(78, 18);
    const struct
    {
        const char *gesture;
        std::function<void()> perform;
    } gestures[] {
        {"click",
            [&] {
                QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                // The buttons argument is NoButton because the left button is already up when a
                // release is delivered. QAbstractButton emits clicked on this release, not on the
                // press.
                QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(button, &press);
                QCoreApplication::sendEvent(button, &release);
            }},
        {"Space",
            [&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
                QCoreApplication::sendEvent(button, &press);
                QCoreApplication::sendEvent(button, &release);
            }},
    };
    for (const auto &[gesture, perform] : gestures) {
        SCOPED_TRACE(gesture);
        button->setSelected(true);
        // The count is taken afresh for each gesture, because asked keeps growing over the loop:
        // it is 0 before the click and 2 before Space.
        const int before = asked;
        perform();
        EXPECT_EQ(asked, before + 1);
        EXPECT_TRUE(button->isSelected());
        EXPECT_TRUE(readAsPageTab());
        EXPECT_TRUE(read->state().selected);

        // The total of before + 2 below also shows that unselecting the row from code does not
        // emit clicked.
        button->setSelected(false);
        perform();
        EXPECT_EQ(asked, before + 2) << "an unselected row asks too";
        EXPECT_FALSE(button->isSelected()) << "and waits for the caller to select it";
        EXPECT_TRUE(readAsPageTab());
        EXPECT_FALSE(read->state().selected);
    }
}

} // namespace
