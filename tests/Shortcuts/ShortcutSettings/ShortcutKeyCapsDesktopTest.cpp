/*
 * Shows real ShortcutKeyCaps widgets on a desktop and checks what the user gets: one cap per key
 * name, in reading order, wrapped when space is short. The caps are found as labels by object
 * name, and their positions are read only after the event loop has laid them out. The last test
 * reads the program's own accessibility tree to see what a screen reader is given.
 */
#include "Shortcuts/ShortcutSettings/ShortcutKeyCaps.h"

#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Shortcuts/ShortcutSettings/KeyCapFlow.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class ShortcutKeyCapsDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets need a QApplication, so under a plain QCoreApplication, or none, the tests are
        // skipped instead of failing.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }

    // The caps' texts from left to right, as shown in `width`.
    static QStringList capsOf(ShortcutKeyCaps &caps, int width)
    {
        // The width comes first because the height depends on it through wrapping. The positions
        // read below are settled only once the widget is shown and its events are processed.
        caps.setFixedWidth(width);
        caps.adjustSize();
        caps.show();
        QCoreApplication::processEvents();
        QList<QLabel *> labels = caps.findChildren<QLabel *>(u"shortcut.key-cap"_s);
        // findChildren does not order by position, so the labels are sorted by row and then by x.
        std::sort(labels.begin(), labels.end(), [](QLabel *left, QLabel *right) {
            return std::pair(left->y(), left->x()) < std::pair(right->y(), right->x());
        });
        QStringList texts;
        for (const QLabel *label : labels)
            texts.append(label->text());
        return texts;
    }
};

TEST_F(ShortcutKeyCapsDesktopTest, ACapPerNameReadLeftToRightInEveryDirection)
{
    const struct
    {
        GlobalShortcut shortcut;
        QStringList caps;
    } cases[] {
        {GlobalShortcut::functionAlone(), {u"Right Ctrl"_s}},
        {{std::nullopt,
             ShortcutModifiers::function | ShortcutModifiers::shift | ShortcutModifiers::leftShift,
             std::nullopt},
            {u"Right Ctrl"_s, u"Left Shift"_s}},
        {{quint16(40), ShortcutModifiers::command, u"K"_s}, {u"Super"_s, u"K"_s}},
    };
    // Qt mirrors ordinary layouts in a right-to-left window; the caps must keep the same order in
    // both.
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto &[shortcut, expected] : cases) {
            QWidget window;
            window.setLayoutDirection(direction);
            auto *caps = new ShortcutKeyCaps(shortcut, &window);
            window.show();
            EXPECT_EQ(capsOf(*caps, 290), expected) << direction;
            EXPECT_EQ(caps->accessibleName(), expected.join(u" + "_s));
        }
    }
}

TEST_F(ShortcutKeyCapsDesktopTest, FiveCapsWrapInANarrowFlow)
{
    ShortcutKeyCaps caps({quint16(40),
        ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::shift
            | ShortcutModifiers::command,
        u"K"_s});
    EXPECT_EQ(capsOf(caps, 150).size(), 5);
    const QList<QLabel *> labels = caps.findChildren<QLabel *>(u"shortcut.key-cap"_s);
    // Caps of one row share their top edge, so the number of distinct y values is the number of
    // rows.
    QList<int> rowTops;
    for (const QLabel *label : labels) {
        if (!rowTops.contains(label->y()))
            rowTops.append(label->y());
    }
    // With a single row, the height check below would say nothing about wrapping.
    ASSERT_GT(rowTops.size(), 1);
    const int capHeight = labels.first()->height();
    // Two rows, for example, need two cap heights and one gap.
    EXPECT_EQ(caps.heightForWidth(150),
        rowTops.size() * capHeight + (rowTops.size() - 1) * ShortcutKeyCaps::spacing);
}

// A screen reader meets a shortcut as one text, its names joined by " + ", and no cap on its own.
TEST_F(ShortcutKeyCapsDesktopTest, ScreenReadersMeetTheCapsAsOneText)
{
    QWidget window;
    new ShortcutKeyCaps(
        {std::nullopt,
            ShortcutModifiers::function | ShortcutModifiers::shift | ShortcutModifiers::leftShift,
            std::nullopt},
        &window);
    window.show();
    processPendingEvents();

    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    ASSERT_TRUE(tree);
    QList<const AccessibilityBusNode *> shortcuts;
    QStringList capsReadAlone;
    for (const AccessibilityBusNode *node : tree->all()) {
        if (node->name == u"Right Ctrl + Left Shift"_s)
            shortcuts.append(node);
        if (node->name == u"Right Ctrl"_s || node->name == u"Left Shift"_s)
            capsReadAlone.append(node->name);
    }
    // Stops here unless there is exactly one match, since the next lines index the list.
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->roleName, u"label"_s);
    EXPECT_TRUE(shortcuts[0]->children.isEmpty());
    EXPECT_EQ(capsReadAlone, QStringList());
}

} // namespace
