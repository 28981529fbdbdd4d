#include "Fakes/FocusShown.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/TextFieldProcess.h"
#include "Localization/L10n.h"
#include "Panels/AboutPanel.h"
#include "Panels/CopyPanelFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Quillo;
using namespace Qt::StringLiterals;

// The small windows outside the main window as a keyboard and screen-reader user meets them.

namespace {

QString busName(QWidget &widget)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(QAccessible::Name) : QString();
}

// The names of every element of this process a screen reader reads now.
QStringList namesOnTheBus()
{
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    EXPECT_TRUE(tree.has_value()) << "the accessibility bus cannot be read";
    QStringList names;
    if (tree) {
        for (const AccessibilityBusNode *node : tree->all())
            names.append(node->name);
    }
    return names;
}

class PanelsKeyboardDesktopTest : public CopyPanelFixture
{
protected:
    RealKeyboard keyboard;
};

// The copy panel's Tab stops are named by their labels, and Tab goes round them in the order they
// stand.
TEST_F(PanelsKeyboardDesktopTest, TheCopyPanelsTabStopsAreNamedInTheirOrder)
{
    FloatingPanel &panel = showCopyPanel();
    ASSERT_TRUE(activateAndWait(panel));
    const QList<QPointer<QWidget>> stops = tabStopsOf(panel, panel);
    ASSERT_EQ(stops.size(), 3);
    for (const QPointer<QWidget> &stop : stops) {
        const auto *button = qobject_cast<const QAbstractButton *>(stop.data());
        ASSERT_TRUE(button) << focusStopName(stop);
        EXPECT_EQ(busName(*stop),
            button->text().isEmpty() ? L10n::string(u"common.close") : button->text());
    }
    expectReadingOrder(panel, panel);
}

// The field the user types in when a panel shows: a line edit in a window of ours, or the field
// of another application in front of that window.
class TypedInField
{
public:
    explicit TypedInField(bool ofAnotherApplication)
    {
        window.setWindowTitle(u"Notes"_s);
        (new QVBoxLayout(&window))->addWidget(line);
        if (ofAnotherApplication)
            application = std::make_unique<TextFieldProcess>(TextFieldProcess::Options {});
    }

    // Shows it in front with the keyboard focus.
    bool focus()
    {
        window.show();
        line->setFocus();
        if (!activateAndWait(window) || !line->hasFocus())
            return false;
        return !application || application->start();
    }

    // Whether the field's window is in front again, told by the window manager.
    bool backInFront()
    {
        if (!application)
            return processEventsUntil([&] { return window.isActiveWindow() && line->hasFocus(); });
        return application->waitFor(u"active"_s, [](const QJsonObject &report) {
            return report.value(u"active"_s).toBool();
        }).has_value();
    }

    // Whether the field's window has lost the activation (to the panel).
    bool leftFront()
    {
        if (!application)
            return processEventsUntil([&] { return !window.isActiveWindow(); });
        return application->waitFor(u"active"_s, [](const QJsonObject &report) {
            return !report.value(u"active"_s).toBool();
        }).has_value();
    }

    // Whether `letter`, typed now, lands in the field, which then holds `text`.
    bool takes(Qt::Key letter, const QString &text)
    {
        if (!keyboard.pressThroughServer(letter))
            return false;
        if (!application)
            return processEventsUntil([&] { return line->text() == text; });
        return application
            ->waitFor(u"text"_s,
                [&](const QJsonObject &report) {
                    return report.value(u"text"_s).toString() == text;
                })
            .has_value();
    }

private:
    RealKeyboard keyboard;
    QWidget window;
    QLineEdit *line = new QLineEdit(&window);
    std::unique_ptr<TextFieldProcess> application;
};

// The copy panel shows without taking the focus from the field the user types in; Alt+Tab
// reaches it, also while another window of ours stands open behind another application; Return
// copies the whole result and Escape closes it, or copy and close does both; and the user types
// on in the field they were in.
TEST_F(PanelsKeyboardDesktopTest, AKeyboardUserReachesCopiesAndClosesTheCopyPanelAndTypesOn)
{
    const QString text = u"The whole result, longer than the two lines the panel shows of it, "
                         u"goes to the clipboard when it is copied by the keyboard alone."_s;
    struct Case
    {
        const char *name;
        bool fieldOfAnotherApplication;
        bool copyAndClose;
    };
    for (const auto &[name, fieldOfAnotherApplication, copyAndClose] : {
             Case {"Return, then Escape; a field of ours", false, false},
             Case {"Return, then Escape; another application's field", true, false},
             Case {"copy and close; a field of ours", false, true},
             Case {"copy and close; another application's field", true, true},
         }) {
        SCOPED_TRACE(name);
        clipboard.clear();
        TypedInField field(fieldOfAnotherApplication);
        ASSERT_TRUE(field.focus());
        // The window manager puts a new window second in its focus order, after the one it
        // knows to have the focus.
        ASSERT_TRUE(windowManagerCaughtUp());
        FloatingPanel &panel
            = showCopyPanel({{text, {}, {}}, HistorySaveResult::persisted, {}, {}});
        clock.advance(TranscriptResultWindowController::fadeInDuration);
        ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle()->isExposed(); }));
        ASSERT_TRUE(field.takes(Qt::Key_Q, u"q"_s)) << "the panel took the focus as it showed";

        ASSERT_TRUE(keyboard.pressThroughServer(Qt::Key_Tab, Qt::AltModifier));
        ASSERT_TRUE(processEventsUntil([&] { return panel.isActiveWindow(); }))
            << "Alt+Tab never reaches the panel";
        ASSERT_TRUE(field.leftFront());
        if (copyAndClose) {
            const auto *button
                = panel.findChild<QAbstractButton *>(u"transcript_result.copy_and_close"_s);
            ASSERT_NE(button, nullptr);
            for (int stop = 0; stop < 3 && QApplication::focusWidget() != button; ++stop)
                ASSERT_TRUE(keyboard.press(Qt::Key_Tab));
            ASSERT_EQ(QApplication::focusWidget(), button);
            ASSERT_TRUE(keyboard.press(Qt::Key_Space));
        } else {
            ASSERT_TRUE(keyboard.press(Qt::Key_Return));
            EXPECT_EQ(clipboard, text);
            EXPECT_TRUE(panel.isVisible()) << "Return only copies";
            ASSERT_TRUE(keyboard.press(Qt::Key_Escape));
        }
        EXPECT_EQ(clipboard, text);
        clock.advance(TranscriptResultWindowController::fadeOutDuration);
        EXPECT_FALSE(panel.isVisible());
        ASSERT_TRUE(field.backInFront()) << "the focus did not go back to the field's window";
        EXPECT_TRUE(field.takes(Qt::Key_W, u"qw"_s)) << "the focus did not go back to the field";
    }
}

// The about panel reads as its title, its name and its version; the version, which a mouse can
// select, a keyboard reaches too.
TEST_F(PanelsKeyboardDesktopTest, TheAboutPanelIsReadWholeAndItsVersionIsReachedByKeyboard)
{
    AboutPanel about;
    about.present();
    ASSERT_TRUE(activateAndWait(about));
    processPendingEvents();
    const QStringList names = namesOnTheBus();
    QStringList texts;
    for (const QLabel *label : about.findChildren<QLabel *>())
        texts.append(label->text());
    for (const QString &text : texts)
        EXPECT_TRUE(names.contains(text)) << text.toStdString() << " is not on the bus";
    EXPECT_TRUE(names.contains(L10n::string(u"menu.about")));
    const QList<QPointer<QWidget>> stops = tabStopsOf(about, about);
    EXPECT_TRUE(std::any_of(stops.cbegin(), stops.cend(), [](const QPointer<QWidget> &stop) {
        const auto *label = qobject_cast<const QLabel *>(stop.data());
        return label && label->text().contains(u" ("_s);
    })) << "Tab never reaches the version";
    expectEveryTabStopShowsFocus(about, about);
}

} // namespace
