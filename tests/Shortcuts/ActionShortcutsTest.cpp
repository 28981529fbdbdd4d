/*
 * Checks the shortcuts assigned to the actions: their defaults, order, validation, descriptions
 * and JSON form. The shortcuts defined at the top are shared by the tests and combine an optional
 * key code, modifier flags and an optional label. The bool passed to availableActions(),
 * assignments() and isValid() says whether Ask Anything counts. Reading JSON checks its form only,
 * while conflicts between shortcuts are left to isValid().
 */
#include "Shortcuts/ActionShortcuts.h"

#include "Audio/SystemAudioBehavior.h"
#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using M = ShortcutModifiers;
using Action = ShortcutAction;

const GlobalShortcut fnAlone {std::nullopt, M::function, std::nullopt};
// A shift of a known side carries two flags, M::shift and the side. A shortcut with M::shift alone
// leaves the side open.
const GlobalShortcut fnLeftShift {
    std::nullopt, M::function | M::shift | M::leftShift, std::nullopt};
const GlobalShortcut fnRightShift {
    std::nullopt, M::function | M::shift | M::rightShift, std::nullopt};
const GlobalShortcut fnSpace {49, M::function, u"Space"_s};
const GlobalShortcut commandK {40, M::command, u"K"_s};
const GlobalShortcut shiftK {40, M::shift, u"K"_s};

TEST(ShortcutActionTest, RawValuesAndAvailableActions)
{
    EXPECT_EQ(rawValue(Action::askAnything), u"askAnything"_s);
    EXPECT_EQ(fromRawValue<Action>(u"translation"), Action::translation);
    // Raw values are matched with their case, so a different spelling gives no action rather than
    // a near match.
    EXPECT_EQ(fromRawValue<Action>(u"askanything"), std::nullopt);
    EXPECT_EQ(availableActions(false), (QList<Action> {Action::dictation, Action::translation}));
    EXPECT_EQ(availableActions(true),
        (QList<Action> {Action::dictation, Action::translation, Action::askAnything}));
}

TEST(SystemAudioBehaviorTest, RawValuesInOrder)
{
    const auto all = allCases<SystemAudioBehavior>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(rawValue(all[0]), u"unchanged"_s);
    EXPECT_EQ(rawValue(all[1]), u"duck"_s);
    EXPECT_EQ(rawValue(all[2]), u"mute"_s);
    EXPECT_EQ(fromRawValue<SystemAudioBehavior>(u"Mute"), std::nullopt);
}

class ShortcutActionTextTest : public LocalizationFixture
{
protected:
    // The titles are compared with English words below, so the language is fixed first.
    void SetUp() override { L10n::setInterfaceLanguage(InterfaceLanguage::english); }
};

TEST_F(ShortcutActionTextTest, TitlesAndDetailsComeFromTheTables)
{
    EXPECT_EQ(title(Action::dictation), u"Dictation"_s);
    EXPECT_EQ(title(Action::askAnything), u"Ask Anything"_s);
    for (const Action action : allCases<Action>()) {
        // A text that still starts with "shortcuts." would be the key itself and not an entry of
        // the tables.
        EXPECT_FALSE(title(action).startsWith(u"shortcuts."_s)) << rawValue(action).toStdString();
        for (const bool pressAndHold : {false, true}) {
            EXPECT_FALSE(
                shortcutDescription(action, pressAndHold, true).startsWith(u"shortcuts."_s))
                << rawValue(action).toStdString();
        }
    }
    // With the same arguments, Ask gets its general text because it is off, while translation
    // still gets the one for toggling.
    EXPECT_EQ(shortcutDescription(Action::askAnything, false, false),
        L10n::string(u"shortcuts.askAnything.detail"))
        << "Ask while it is off";
    EXPECT_EQ(shortcutDescription(Action::translation, false, false),
        L10n::string(u"shortcuts.translation.toggle_detail"));
}

TEST(ActionShortcutsTest, DefaultsAreFnFnLeftShiftAndFnSpace)
{
    const ActionShortcuts defaults = ActionShortcuts::defaults();
    EXPECT_EQ(defaults.dictation, QList<GlobalShortcut> {fnAlone});
    EXPECT_EQ(defaults.translation, QList<GlobalShortcut> {fnLeftShift});
    EXPECT_EQ(defaults.askAnything, QList<GlobalShortcut> {fnSpace});
    EXPECT_TRUE(defaults.isValid(false));
    EXPECT_TRUE(defaults.isValid(true));
}

TEST(ActionShortcutsTest, AssignmentsFollowActionAndListOrder)
{
    const ActionShortcuts shortcuts {{fnAlone, commandK}, {fnLeftShift}, {fnSpace}};
    using Pairs = QList<std::pair<Action, GlobalShortcut>>;
    // fnSpace is set for Ask but left out here: without Ask its shortcuts are skipped, not
    // removed.
    EXPECT_EQ(shortcuts.assignments(false),
        (Pairs {{Action::dictation, fnAlone}, {Action::dictation, commandK},
            {Action::translation, fnLeftShift}}));
    EXPECT_EQ(shortcuts.assignments(true),
        (Pairs {{Action::dictation, fnAlone}, {Action::dictation, commandK},
            {Action::translation, fnLeftShift}, {Action::askAnything, fnSpace}}));
}

TEST(ActionShortcutsTest, ValidatesTheWholeAssignment)
{
    // The same chord with and without a side. They conflict, since a left shift also satisfies a
    // shift of either side; left against right does not.
    const GlobalShortcut fnShiftK {40, M::function | M::shift, std::nullopt};
    const GlobalShortcut fnLeftShiftK {40, M::function | M::shift | M::leftShift, std::nullopt};
    struct Case
    {
        const char *name;
        ActionShortcuts shortcuts;
        bool validWithoutAsk;
        bool validWithAsk;
    };
    // Dictation needs at least one shortcut, while translation and Ask may have none. A fault in
    // Ask's list, be it an invalid shortcut or a conflict, counts only when Ask is included, hence
    // the rows with true and false. Shift with a letter is refused as a shortcut, Command with a
    // letter is not.
    const Case cases[] = {
        {"same shortcut twice", {{fnAlone}, {fnAlone}, {}}, false, false},
        {"shift conflicts with its side", {{fnShiftK}, {fnLeftShiftK}, {}}, false, false},
        {"both sides", {{fnLeftShift}, {fnRightShift}, {}}, true, true},
        {"conflict within one action", {{commandK, commandK}, {}, {}}, false, false},
        {"no dictation shortcut", {{}, {fnLeftShift}, {fnSpace}}, false, false},
        {"no translation shortcut", {{fnAlone}, {}, {}}, true, true},
        {"invalid translation shortcut", {{fnAlone}, {shiftK}, {}}, false, false},
        {"invalid Ask shortcut", {{fnAlone}, {fnLeftShift}, {shiftK}}, true, false},
        {"Ask conflicts with dictation", {{fnAlone}, {}, {fnAlone}}, true, false},
        {"Ask conflicts within itself", {{fnAlone}, {}, {fnSpace, fnSpace}}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shortcuts.isValid(false), c.validWithoutAsk);
        EXPECT_EQ(c.shortcuts.isValid(true), c.validWithAsk);
    }
}

TEST(ActionShortcutsTest, WritesCompactJsonInActionOrder)
{
    // fn is 16, and shift with its left side adds 40, which makes 56. A key code or label that is
    // not set is left out instead of being written as null.
    EXPECT_EQ(ActionShortcuts::defaults().toJson(),
        R"({"dictation":[{"modifiers":16}],"translation":[{"modifiers":56}],)"
        R"("askAnything":[{"keyCode":49,"modifiers":16,"keyLabel":"Space"}]})");
}

TEST(ActionShortcutsTest, RoundTripsThroughJson)
{
    // These need not be valid assignments: the second holds shiftK, and the last has no shortcuts
    // at all. Key code 0 has to come back as a key and not as a missing one.
    const ActionShortcuts values[] = {
        ActionShortcuts::defaults(),
        {{fnAlone, commandK, GlobalShortcut {0, M::command, QString()}}, {},
            {GlobalShortcut {36, M {0xff}, u"↩"_s}, shiftK}},
        {},
    };
    for (const ActionShortcuts &value : values)
        EXPECT_EQ(ActionShortcuts::fromJson(value.toJson()), value) << value.toJson().toStdString();
}

TEST(ActionShortcutsTest, RefusesIncompleteOrMalformedJson)
{
    // All three lists have to be there and be arrays, and each shortcut has to be an object with
    // modifiers. One bad entry refuses the whole text, as with 300, which is above the 0xff
    // accepted in the round trip. Text after the closing brace is refused too.
    const QByteArray cases[] = {
        R"({"dictation":[],"translation":[]})",
        R"({"dictation":[],"askAnything":[]})",
        R"({"translation":[],"askAnything":[]})",
        R"({"dictation":null,"translation":[],"askAnything":[]})",
        R"({"dictation":{},"translation":[],"askAnything":[]})",
        R"({"dictation":[{"modifiers":16}],"translation":[],"askAnything":[{"modifiers":300}]})",
        R"({"dictation":[{"modifiers":16},{"keyCode":49}],"translation":[],"askAnything":[]})",
        R"({"dictation":[16],"translation":[],"askAnything":[]})",
        R"([])",
        R"({"dictation":[],"translation":[],"askAnything":[]} trailing)",
        "",
    };
    for (const QByteArray &json : cases)
        EXPECT_EQ(ActionShortcuts::fromJson(json), std::nullopt) << json.toStdString();
}

TEST(ActionShortcutsTest, ReadsValidJsonWithNullsAndExtraMembers)
{
    const QByteArray json = R"({"askAnything":[],"extra":1,"translation":[],
        "dictation":[{"modifiers":16,"keyCode":null,"keyLabel":null}]})";
    // A null key code or label reads as not set, which gives fnAlone. Unknown members are passed
    // over, and the order of the members doesn't matter.
    EXPECT_EQ(ActionShortcuts::fromJson(json), (ActionShortcuts {{fnAlone}, {}, {}}));
}

} // namespace
