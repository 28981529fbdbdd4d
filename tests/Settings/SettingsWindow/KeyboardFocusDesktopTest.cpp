#include "Fakes/EventLoop.h"
#include "Fakes/ReferenceScreenshot.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "Settings/SettingsWindow/InterfaceLanguagePicker.h"
#include "Settings/SettingsWindow/InterfaceLanguageRow.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include <cstdlib>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The rows and questions painted by us show where the keyboard focus is once the user tabs, as
// the desktop's own controls do: the language popover's rows and the help window's questions,
// in English and in a right-to-left language.
class KeyboardFocusDesktopTest
    : public SettingsWindowFixture
    , public testing::WithParamInterface<InterfaceLanguage>
{
protected:
    void SetUp() override
    {
        SettingsWindowFixture::SetUp();
        if (IsSkipped())
            return;
        model = makeModel();
        model->setInterfaceLanguage(GetParam());
        makeCoordinator();
    }

    QString name(const QString &base) const { return screenshotName(base, GetParam()); }

    // Tab as the user presses it: through the window-system window, where the window's focus
    // scope hears it.
    static void pressTab(QWidget &window, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress,
            modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
        processPendingEvents();
    }

    // Whether `picture` of `window` shows the accent-coloured ring with its top edge along the
    // top of `ring` (in the window's coordinates), in the middle of that edge.
    static bool showsRing(const QImage &picture, const QWidget &window, const QRect &ring)
    {
        const QColor drawn = picture.pixelColor(ring.center().x(), ring.top() + 1);
        const QColor accent = window.palette().color(QPalette::Highlight);
        return std::abs(drawn.red() - accent.red()) <= 40
            && std::abs(drawn.green() - accent.green()) <= 40
            && std::abs(drawn.blue() - accent.blue()) <= 40;
    }
};

TEST_P(KeyboardFocusDesktopTest, TabGoesFromTheSearchStraightToTheLanguagesWhichShowTheFocus)
{
    InterfaceLanguagePicker *picker = openLanguagePicker();
    ASSERT_NE(picker, nullptr);

    pressTab(*picker);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"settings.interface-language.system"_s);
    pressTab(*picker);
    QWidget *focused = QApplication::focusWidget();
    EXPECT_EQ(focused->objectName(), u"settings.interface-language.af"_s);
    const QImage picture = picker->grab().toImage();
    EXPECT_TRUE(
        showsRing(picture, *picker, QRect(focused->mapTo(picker, QPoint()), focused->size())));
    EXPECT_TRUE(matchesReferenceScreenshot(
        picture, u"Settings/SettingsWindow/Screenshots"_s, name(u"language-popover-focus"_s)));

    pressTab(*picker, Qt::ShiftModifier);
    pressTab(*picker, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
    picker->close();
}

TEST_P(KeyboardFocusDesktopTest, TheFocusedHelpQuestionShowsTheFocus)
{
    coordinator->showHelp();
    QWidget &window = *coordinator->helpWindow().window();
    window.resize(560, 520);
    ASSERT_TRUE(activateAndWait(window));
    processPendingEvents();
    auto *question = window.findChild<QAbstractButton *>(u"qa-02"_s);
    ASSERT_NE(question, nullptr);
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != question; ++presses)
        pressTab(window);
    ASSERT_EQ(QApplication::focusWidget(), question);
    const QImage picture = window.grab().toImage();
    // A little outside the question, whose text runs to its edges.
    EXPECT_TRUE(showsRing(picture, window,
        QRect(question->mapTo(&window, QPoint()), question->size()).adjusted(-6, -4, 6, 4)));
    EXPECT_TRUE(matchesReferenceScreenshot(
        picture, u"Settings/SettingsWindow/Screenshots"_s, name(u"help-focus"_s)));
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardFocusDesktopTest,
    testing::Values(InterfaceLanguage::english, InterfaceLanguage::arabic),
    [](const testing::TestParamInfo<InterfaceLanguage> &info) {
        return englishName(info.param).toStdString();
    });

} // namespace
