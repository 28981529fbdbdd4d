#include "Fakes/EventLoop.h"
#include "Fakes/OwnAccessibilityTree.h"
#include "Fakes/RealKeyboard.h"
#include "Fakes/ScreenReaderEvents.h"
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"
#include "MainWindow/MainWindowFixture.h"
#include "Settings/SettingsWindow/SettingsWindowFixture.h"
#include "Shortcuts/ShortcutSettings/ShortcutRecorderButton.h"
#include "Views/PageBlocks/SidebarToolButton.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// How the user chooses a row: a key on the focused row, or a click (Qt::Key_unknown).
struct RowChoice
{
    Qt::Key key;
    QString row;
};

// The names of the page tabs a screen reader reads as selected in this process's tree.
QStringList selectedPageTabs()
{
    const std::optional<AccessibilityBusNode> tree = readOwnAccessibilityTree();
    EXPECT_TRUE(tree.has_value()) << "the accessibility bus cannot be read";
    QStringList selected;
    if (!tree)
        return selected;
    for (const AccessibilityBusNode *node : tree->all()) {
        if (node->roleName == u"page tab" && node->has(AccessibilityBusState::selected))
            selected.append(node->name);
    }
    return selected;
}

// The selected states a screen reader heard change, as "name: 1" (selected) or "name: 0", sorted.
QStringList heardSelections(const QList<HeardAccessibilityEvent> &heard)
{
    QStringList selections;
    for (const HeardAccessibilityEvent &event : heard) {
        if (event.type == u"object:state-changed:selected")
            selections.append(event.name + u": "_s + QString::number(event.detail1));
    }
    selections.sort();
    return selections;
}

// Chooses each row of `choices` in turn, by its key on the focused row or by a click, from the
// row named `shown`, and expects a screen reader to hear the chosen row become selected and the
// row chosen before stop being so, and to read the chosen one alone as selected.
void expectChoicesHeard(QWidget &window, const QString &namePrefix, QString shown,
    const QList<RowChoice> &choices, const std::function<QString(const QString &)> &titleOf)
{
    ScreenReaderEvents reader;
    ASSERT_TRUE(reader.listening());
    RealKeyboard keyboard;
    ASSERT_TRUE(activateAndWait(window));
    EXPECT_EQ(selectedPageTabs(), QStringList {titleOf(shown)}) << "right after opening";
    for (const RowChoice &choice : choices) {
        SCOPED_TRACE((choice.row + u" by key "_s + QString::number(choice.key)).toStdString());
        auto *row = window.findChild<SidebarToolButton *>(namePrefix + choice.row);
        ASSERT_TRUE(row);
        if (choice.key == Qt::Key_unknown) {
            QTest::mouseClick(row, Qt::LeftButton);
            processPendingEvents();
        } else {
            row->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(keyboard.press(choice.key));
        }
        // With a screen reader listening, the toolkit hands each key to it before the window.
        ASSERT_TRUE(processEventsUntil([row] { return row->isSelected(); }));
        QStringList expected = {titleOf(shown) + u": 0"_s, titleOf(choice.row) + u": 1"_s};
        expected.sort();
        EXPECT_EQ(heardSelections(reader.heardThrough()).join(u" | "_s).toStdString(),
            expected.join(u" | "_s).toStdString());
        EXPECT_EQ(selectedPageTabs(), QStringList {titleOf(choice.row)});
        shown = choice.row;
    }
}

class MainWindowAnnouncementsDesktopTest : public MainWindowFixture
{ };

TEST_F(MainWindowAnnouncementsDesktopTest, AScreenReaderHearsThePageChosenInTheSidebar)
{
    signIn();
    const auto titleOf = [](const QString &row) { return title(*fromRawValue<MainSection>(row)); };
    expectChoicesHeard(*view, u"sidebar."_s, u"home"_s,
        {{Qt::Key_Space, u"vocabulary"_s}, {Qt::Key_Return, u"history"_s},
            {Qt::Key_unknown, u"writingStyle"_s}},
        titleOf);
}

class SettingsAnnouncementsDesktopTest : public SettingsWindowFixture
{ };

TEST_F(SettingsAnnouncementsDesktopTest, AScreenReaderHearsThePaneChosenInTheSidebar)
{
    const auto titleOf
        = [](const QString &row) { return title(*fromRawValue<SettingsCategory>(row)); };
    // Opened at a place in a pane that is not the first.
    QWidget &window = showSettings(SettingsDestination::audio);
    expectChoicesHeard(window, u"settings.category."_s, u"audio"_s,
        {{Qt::Key_Space, u"shortcuts"_s}, {Qt::Key_Return, u"account"_s},
            {Qt::Key_unknown, u"general"_s}},
        titleOf);
}

// Space or Return on a shortcut's recorder starts a recording, and a screen reader hears the
// recorder become checked and, reading it again, its description say the recording prompt; a
// second click ends the recording, and the reader hears it become unchecked and say the shortcut.
TEST_F(SettingsAnnouncementsDesktopTest, AScreenReaderHearsTheShortcutRecorderStartAndEnd)
{
    QWidget &window = showSettings(SettingsDestination::shortcuts);
    ScreenReaderEvents reader;
    ASSERT_TRUE(reader.listening());
    RealKeyboard keyboard;
    ASSERT_TRUE(activateAndWait(window));
    auto *recorder = find<ShortcutRecorderButton>(u"shortcut.recorder"_s);
    ASSERT_TRUE(recorder);
    const QString idle = recorder->shortcut().displayComponents().join(u" + "_s);
    const QString recordingText = L10n::string(u"settings.shortcut.recording");
    // The recorder's checked state changes the reader heard, each with what the recorder's
    // description said then.
    const auto heardFromRecorder = [&] {
        QStringList heard;
        for (const HeardAccessibilityEvent &event : reader.heardThrough()) {
            if (event.name == recorder->accessibleName()
                && event.type == u"object:state-changed:checked")
                heard.append(QString::number(event.detail1) + u": "_s + event.description);
        }
        return heard.join(u" | "_s).toStdString();
    };
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        recorder->setFocus(Qt::TabFocusReason);
        // Return starts the recording as it goes down, and the recording takes the release.
        ASSERT_TRUE(keyboard.pressThroughServer(key));
        // With a screen reader listening, the toolkit hands each key to it before the window.
        ASSERT_TRUE(processEventsUntil([recorder] { return recorder->isRecording(); }));
        EXPECT_EQ(heardFromRecorder(), (u"1: "_s + recordingText).toStdString());

        QTest::mouseClick(recorder, Qt::LeftButton);
        processPendingEvents();
        ASSERT_FALSE(recorder->isRecording());
        EXPECT_EQ(heardFromRecorder(), (u"0: "_s + idle).toStdString());
    }
}

} // namespace
