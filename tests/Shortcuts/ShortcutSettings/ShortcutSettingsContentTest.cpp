/*
 * Checks how the state of the shortcut settings becomes rows, flags and texts, with no widget
 * involved. A content test takes the fixture's base state, changes the fields it is about, passes
 * it to ShortcutSettingsContent::make and reads the result. Texts are compared through
 * L10n::string, so the tests name keys instead of wording. The conflict test stands apart: it asks
 * shortcutConflictKey about one shortcut at a time.
 */
#include "Shortcuts/ShortcutSettings/ShortcutSettingsContent.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using M = ShortcutModifiers;

class ShortcutSettingsContentTest : public LocalizationFixture
{
protected:
    void SetUp() override { L10n::setInterfaceLanguage(InterfaceLanguage::english); }

    // The base is signed in with default shortcuts. Ask, adding and the permission to change
    // settings keep the struct's own defaults, which the tests rely on: two rows, no adding
    // recorder, and changes allowed.
    static ShortcutSettingsState state()
    {
        ShortcutSettingsState state;
        state.shortcuts = ActionShortcuts::defaults();
        state.signedIn = true;
        return state;
    }
};

TEST(ShortcutConflictTest, WarnsOfTheDesktopsCombinationsAndOfSuperWithAKey)
{
    // An empty key means no warning. The first case is also Super with a key, yet the system text
    // is expected, so that check has to win over the application one. Adding shift to K, or to key
    // code 49 with command, clears the warning.
    const struct
    {
        GlobalShortcut shortcut;
        std::optional<QString> key;
    } cases[] {
        {{quint16(49), M::command, u"Space"_s}, u"settings.shortcut.conflict.system"_s},
        {{quint16(49), M::option | M::control, {}}, u"settings.shortcut.conflict.system"_s},
        {{quint16(48), M::command, {}}, u"settings.shortcut.conflict.system"_s},
        {{quint16(40), M::command, u"K"_s}, u"settings.shortcut.conflict.application"_s},
        {{quint16(40), M::command | M::shift, u"K"_s}, std::nullopt},
        {{quint16(49), M::function, u"Space"_s}, std::nullopt},
        {{quint16(49), M::command | M::shift, {}}, std::nullopt},
        {GlobalShortcut::functionAlone(), std::nullopt},
    };
    for (const auto &[shortcut, key] : cases)
        EXPECT_EQ(shortcutConflictKey(shortcut), key) << shortcut.displayText().toStdString();
}

TEST_F(ShortcutSettingsContentTest, WithAskOffTwoRowsAndDictationAlwaysKeepsAShortcut)
{
    ShortcutSettingsContent content = ShortcutSettingsContent::make(state());
    // Fatal, because the lines below index into the rows.
    ASSERT_EQ(content.rows.size(), 2);
    EXPECT_EQ(content.rows[0].action, ShortcutAction::dictation);
    EXPECT_EQ(content.rows[1].action, ShortcutAction::translation);
    // A single dictation shortcut cannot be removed, while translation may lose its last one.
    EXPECT_FALSE(content.rows[0].entries[0].removable);
    EXPECT_TRUE(content.rows[1].entries[0].removable);
    EXPECT_FALSE(content.rows[0].availability);
    // Signed in, the translation row still carries a text, but as a plain note and not as a
    // warning.
    EXPECT_EQ(content.rows[1].availability, L10n::string(u"ask.key_required"));
    EXPECT_FALSE(content.rows[1].availabilityIsWarning);
    EXPECT_FALSE(content.resetEnabled) << "every list is its default";

    // The second shortcut lifts the rule for both entries, not just for the new one, and takes the
    // list away from its default, which enables the reset.
    ShortcutSettingsState two = state();
    two.shortcuts.dictation.append({quint16(40), M::command, u"K"_s});
    two.signedIn = false;
    content = ShortcutSettingsContent::make(two);
    EXPECT_TRUE(content.rows[0].entries[0].removable);
    EXPECT_TRUE(content.rows[0].entries[1].removable);
    EXPECT_TRUE(content.rows[1].availabilityIsWarning);
    EXPECT_EQ(content.rows[1].availability, L10n::string(u"shortcuts.translation.missing_key"));
    EXPECT_TRUE(content.resetEnabled);
    // The lists still differ from their defaults here, so the missing permission alone turns the
    // reset off.
    two.canChangeSettings = false;
    EXPECT_FALSE(ShortcutSettingsContent::make(two).resetEnabled);
}

TEST_F(ShortcutSettingsContentTest, WithAskOnEachActionButDictationSaysWhatItNeeds)
{
    // Signed in, both actions share one text; signed out, each has its own.
    const struct
    {
        bool signedIn;
        ShortcutAction action;
        const char16_t *availability;
    } cases[] {
        {true, ShortcutAction::translation, u"ask.key_required"},
        {true, ShortcutAction::askAnything, u"ask.key_required"},
        {false, ShortcutAction::translation, u"shortcuts.translation.missing_key"},
        {false, ShortcutAction::askAnything, u"ask.error.missingAccount"},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(rawValue(testCase.action).toStdString());
        SCOPED_TRACE(testCase.signedIn);
        ShortcutSettingsState ask = state();
        ask.askAnythingEnabled = true;
        ask.signedIn = testCase.signedIn;
        const ShortcutSettingsContent content = ShortcutSettingsContent::make(ask);
        ASSERT_EQ(content.rows.size(), 3);
        // The row is found by its action, so this test does not depend on the order of the rows.
        const auto row = std::find_if(content.rows.cbegin(), content.rows.cend(),
            [&](const ShortcutSettingsRow &row) { return row.action == testCase.action; });
        ASSERT_NE(row, content.rows.cend());
        EXPECT_EQ(row->availability, L10n::string(testCase.availability));
        EXPECT_EQ(row->availabilityIsWarning, !testCase.signedIn);
    }
}

TEST_F(ShortcutSettingsContentTest, RecordersGrowForASecondRowOfKeyCaps)
{
    // Four modifiers and K make five key caps, which need the second row and a height of 84;
    // command and K fit in one row at 52. The height belongs to the entry, so the two differ
    // within one action.
    ShortcutSettingsState wide = state();
    wide.shortcuts.dictation
        = {{quint16(40), M::control | M::option | M::shift | M::command, u"K"_s},
            {quint16(40), M::command, u"K"_s}};
    const ShortcutSettingsContent content = ShortcutSettingsContent::make(wide);
    EXPECT_EQ(content.rows[0].entries[0].recorderHeight, 84);
    EXPECT_EQ(content.rows[0].entries[1].recorderHeight, 52);
}

TEST_F(ShortcutSettingsContentTest, AddingHidesTheUnassignedTextAndDisablesEveryAddButton)
{
    ShortcutSettingsState unassigned = state();
    unassigned.shortcuts.translation.clear();
    ShortcutSettingsContent content = ShortcutSettingsContent::make(unassigned);
    EXPECT_TRUE(content.rows[1].showsUnassigned);
    EXPECT_TRUE(content.rows[0].addEnabled);

    // The recorder takes the place of the unassigned text in translation's row alone, but the Add
    // buttons of both rows go off, so a second adding cannot begin meanwhile.
    unassigned.adding = ShortcutAction::translation;
    content = ShortcutSettingsContent::make(unassigned);
    EXPECT_FALSE(content.rows[1].showsUnassigned);
    EXPECT_TRUE(content.rows[1].showsAddingRecorder);
    EXPECT_FALSE(content.rows[0].showsAddingRecorder);
    EXPECT_FALSE(content.rows[0].addEnabled);
    EXPECT_FALSE(content.rows[1].addEnabled);
}

} // namespace
