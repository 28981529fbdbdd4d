#include "Fakes/FocusShown.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Localization/L10n.h"
#include "Panels/AboutPanel.h"
#include "Panels/CopyPanelFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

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
{ };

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
