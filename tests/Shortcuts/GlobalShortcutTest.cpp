/*
 * Pins down how a GlobalShortcut, made of an optional key code, modifier bits and an optional
 * label, is named, validated, compared, hashed and carried through JSON. Most tests are tables:
 * the small builders below make the shortcuts, a loop checks each row, and the row's content is
 * printed when it fails. Names depend on the interface language set through L10n, so the tests
 * that switch it run on a localization fixture, while the plain naming test expects English.
 * Validation, conflicts and equality are separate questions with different rules: a shortcut can
 * be read from JSON yet be invalid, and two unequal shortcuts can still conflict.
 */
#include "Shortcuts/GlobalShortcut.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using M = ShortcutModifiers;
using Result = ShortcutValidationResult;

// The function bit is shown to the user as Right Ctrl, apart from the control bit, which is shown
// as Ctrl.
constexpr M fn = M::function;
// A Shift whose side is known carries two bits, the general one and the side: 0x10 + 0x08 + 0x20 =
// 0x38. The side bit alone does not count as a Shift.
constexpr M fnLeftShiftModifiers = M::function | M::shift | M::leftShift; // 0x38
constexpr M fnRightShiftModifiers = M::function | M::shift | M::rightShift; // 0x58

// The absent key code is what makes a shortcut modifier-only. Zero could not serve for that,
// because key code 0 is a real key.
GlobalShortcut modifierOnly(M modifiers)
{
    return {std::nullopt, modifiers, std::nullopt};
}

// Leaving out `label` gives an absent label, which is not the same as passing QString(): equality
// and JSON keep the two apart, while the displayed name treats them alike.
GlobalShortcut key(quint16 keyCode, M modifiers, std::optional<QString> label = std::nullopt)
{
    return {keyCode, modifiers, std::move(label)};
}

// Gives the key code in decimal and the modifiers in hex, so key(40, M::command) reads "40 0x1".
// The label is left out, so rows that differ only in their label print the same text.
std::string describe(const GlobalShortcut &shortcut)
{
    return (shortcut.keyCode ? QString::number(*shortcut.keyCode) : u"none"_s).toStdString() + " 0x"
        + QString::number(shortcut.modifiers.rawValue, 16).toStdString();
}

TEST(GlobalShortcutTest, ModifierConstantsAreTheStoredBits)
{
    // These numbers are what toJson writes, for example 16 for the function bit, so changing one
    // would give shortcuts that are already stored another meaning.
    EXPECT_EQ(M::command.rawValue, 0x01);
    EXPECT_EQ(M::option.rawValue, 0x02);
    EXPECT_EQ(M::control.rawValue, 0x04);
    EXPECT_EQ(M::shift.rawValue, 0x08);
    EXPECT_EQ(M::function.rawValue, 0x10);
    EXPECT_EQ(M::leftShift.rawValue, 0x20);
    EXPECT_EQ(M::rightShift.rawValue, 0x40);
    EXPECT_EQ(fnLeftShiftModifiers.rawValue, 0x38);
    // Shift and function together are 0x18, and both bits are set in 0x38; the right side's 0x40
    // is not.
    EXPECT_TRUE(fnLeftShiftModifiers.contains(M::shift | M::function));
    EXPECT_FALSE(fnLeftShiftModifiers.contains(M::rightShift));
}

TEST(GlobalShortcutTest, NamesTheKeysAsAPcKeyboardLabelsThem)
{
    // `words` holds the separate names and `text` the same names joined by "+", so a row checks
    // that the two forms agree.
    struct Case
    {
        GlobalShortcut shortcut;
        QString text;
        QStringList words;
    };
    // The names come in a fixed order, whatever the order of the bits in the expression: Right
    // Ctrl, Ctrl, Alt, Shift, Super, then the key. Modifiers 0x49 with K, for instance, give Right
    // Shift, Super, K. An empty label counts as none, so key 27 falls back to "-", and a code
    // without a known name, such as 10, becomes "Key 10".
    const Case cases[] = {
        {modifierOnly(fn), u"Right Ctrl"_s, {u"Right Ctrl"_s}},
        {modifierOnly(fnLeftShiftModifiers), u"Right Ctrl+Left Shift"_s,
            {u"Right Ctrl"_s, u"Left Shift"_s}},
        {modifierOnly(fnRightShiftModifiers), u"Right Ctrl+Right Shift"_s,
            {u"Right Ctrl"_s, u"Right Shift"_s}},
        {modifierOnly(fn | M::shift), u"Right Ctrl+Shift"_s, {u"Right Ctrl"_s, u"Shift"_s}},
        // A side bit without Shift names nothing.
        {modifierOnly(fn | M::leftShift), u"Right Ctrl"_s, {u"Right Ctrl"_s}},
        {key(40, M::shift | M::leftShift, u"K"_s), u"Left Shift+K"_s, {u"Left Shift"_s, u"K"_s}},
        {key(40, M::command | M::shift | M::rightShift, u"K"_s), u"Right Shift+Super+K"_s,
            {u"Right Shift"_s, u"Super"_s, u"K"_s}},
        {key(2, M::control | M::option, u"D"_s), u"Ctrl+Alt+D"_s, {u"Ctrl"_s, u"Alt"_s, u"D"_s}},
        {key(49, fn, u"Space"_s), u"Right Ctrl+Space"_s, {u"Right Ctrl"_s, u"Space"_s}},
        // Without a label the key goes by its name in the X keyboard map.
        {key(2, M::control | M::option), u"Ctrl+Alt+D"_s, {u"Ctrl"_s, u"Alt"_s, u"D"_s}},
        {key(36, M::control), u"Ctrl+Return"_s, {u"Ctrl"_s, u"Return"_s}},
        {key(116, M::option), u"Alt+Page Up"_s, {u"Alt"_s, u"Page Up"_s}},
        {key(27, M::command, QString()), u"Super+-"_s, {u"Super"_s, u"-"_s}},
        {key(10, M::command), u"Super+Key 10"_s, {u"Super"_s, u"Key 10"_s}},
        // Keys as a PC keyboard prints them, the keypad's with "Num".
        {key(51, M::control), u"Ctrl+Backspace"_s, {u"Ctrl"_s, u"Backspace"_s}},
        {key(117, M::control | M::option), u"Ctrl+Alt+Delete"_s,
            {u"Ctrl"_s, u"Alt"_s, u"Delete"_s}},
        {key(83, M::control, u"Num 1"_s), u"Ctrl+Num 1"_s, {u"Ctrl"_s, u"Num 1"_s}},
        {key(69, fn), u"Right Ctrl+Num +"_s, {u"Right Ctrl"_s, u"Num +"_s}},
        {key(76, M::command), u"Super+Num Enter"_s, {u"Super"_s, u"Num Enter"_s}},
        {key(110, M::option), u"Alt+Menu"_s, {u"Alt"_s, u"Menu"_s}},
        // A key named in the interface language goes by that name, not by its recorded label.
        {key(51, M::control, u"BackSpace"_s), u"Ctrl+Backspace"_s, {u"Ctrl"_s, u"Backspace"_s}},
        {key(121, M::control, u"Bild↓"_s), u"Ctrl+Page Down"_s, {u"Ctrl"_s, u"Page Down"_s}},
        // Any other label wins over the key's name.
        {key(0, M::control | M::option | M::shift | M::command | fn, u"Q"_s),
            u"Right Ctrl+Ctrl+Alt+Shift+Super+Q"_s,
            {u"Right Ctrl"_s, u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Super"_s, u"Q"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.shortcut));
        EXPECT_EQ(c.shortcut.displayText(), c.text);
        EXPECT_EQ(c.shortcut.displayComponents(), c.words);
    }
}

// GoogleTest wants one fixture class per suite, so the tests that switch the language need a suite
// name other than GlobalShortcutTest, which is used with plain TEST.
class GlobalShortcutNamesTest : public LocalizationFixture
{ };

TEST_F(GlobalShortcutNamesTest, NamesCtrlAndShiftAsTheInterfaceLanguagesKeyboardsDo)
{
    // One Shift with a side (0x38) and one without (0x0e), since the two are named differently.
    const GlobalShortcut shortcuts[]
        = {modifierOnly(fnLeftShiftModifiers), key(40, M::control | M::shift | M::option, u"K"_s)};
    // German puts the side after the key's name and Japanese puts it in front without a space, so
    // a sided name cannot be built by putting a translated "Left" before a translated "Shift".
    const std::pair<InterfaceLanguage, QStringList> cases[] = {
        {InterfaceLanguage::english, {u"Right Ctrl+Left Shift"_s, u"Ctrl+Alt+Shift+K"_s}},
        {InterfaceLanguage::german, {u"Strg rechts+Umschalt links"_s, u"Strg+Alt+Umschalt+K"_s}},
        {InterfaceLanguage::japanese, {u"右Ctrl+左Shift"_s, u"Ctrl+Alt+Shift+K"_s}},
    };
    for (const auto &[language, texts] : cases) {
        // The shortcuts were built before the language was set, so this also shows that names are
        // worked out when displayText is called and not kept from construction.
        L10n::setInterfaceLanguage(language);
        EXPECT_EQ((QStringList {shortcuts[0].displayText(), shortcuts[1].displayText()}), texts)
            << rawValue(language).toStdString();
    }
}

TEST_F(GlobalShortcutNamesTest, NamesTheKeysAKeyboardPrintsAsTheInterfaceLanguagesKeyboardsDo)
{
    // Backspace, Insert, Delete, Home, End, Page Up, Page Down; Page Up recorded in English.
    const GlobalShortcut shortcuts[] = {key(51, M::control), key(114, M::control),
        key(117, M::control), key(115, M::control), key(119, M::control),
        key(116, M::control, u"Page Up"_s), key(121, M::control), key(83, M::control, u"Num 1"_s)};
    // The last key keeps its recorded "Num 1" in each language, while the Page Up label recorded
    // in English turns into "Bild↑" or "Re Pág". Arabic is expected to show the same Latin names
    // as English.
    const std::pair<InterfaceLanguage, QStringList> cases[] = {
        {InterfaceLanguage::english,
            {u"Ctrl+Backspace"_s, u"Ctrl+Insert"_s, u"Ctrl+Delete"_s, u"Ctrl+Home"_s, u"Ctrl+End"_s,
                u"Ctrl+Page Up"_s, u"Ctrl+Page Down"_s, u"Ctrl+Num 1"_s}},
        {InterfaceLanguage::german,
            {u"Strg+Rücktaste"_s, u"Strg+Einfg"_s, u"Strg+Entf"_s, u"Strg+Pos1"_s, u"Strg+Ende"_s,
                u"Strg+Bild↑"_s, u"Strg+Bild↓"_s, u"Strg+Num 1"_s}},
        {InterfaceLanguage::spanish,
            {u"Ctrl+Retroceso"_s, u"Ctrl+Insert"_s, u"Ctrl+Supr"_s, u"Ctrl+Inicio"_s, u"Ctrl+Fin"_s,
                u"Ctrl+Re Pág"_s, u"Ctrl+Av Pág"_s, u"Ctrl+Num 1"_s}},
        {InterfaceLanguage::arabic,
            {u"Ctrl+Backspace"_s, u"Ctrl+Insert"_s, u"Ctrl+Delete"_s, u"Ctrl+Home"_s, u"Ctrl+End"_s,
                u"Ctrl+Page Up"_s, u"Ctrl+Page Down"_s, u"Ctrl+Num 1"_s}},
    };
    for (const auto &[language, texts] : cases) {
        L10n::setInterfaceLanguage(language);
        QStringList shown;
        for (const GlobalShortcut &shortcut : shortcuts)
            shown.append(shortcut.displayText());
        EXPECT_EQ(shown, texts) << rawValue(language).toStdString();
    }
}

TEST(GlobalShortcutTest, ValidatesOneShortcut)
{
    // Without a key, only the function bit alone or with a Shift of exactly one side is valid.
    // With a key, at least one of command, option, control and function is needed; Shift is not
    // enough. Bits that make no sense give modifierOnly even when a key is present: a side without
    // Shift (0x21), both sides at once, or a bit above 0x7f, as in 0x81. Key codes 54, 56, 63, 128
    // and 130 are refused as well, and their neighbours 52, 64 and 127 mark where the refused
    // ranges stop.
    const std::pair<GlobalShortcut, Result> cases[] = {
        {modifierOnly(fn), Result::valid},
        {modifierOnly(fnLeftShiftModifiers), Result::valid},
        {modifierOnly(fnRightShiftModifiers), Result::valid},
        {modifierOnly(fn | M::shift), Result::modifierOnly},
        {modifierOnly(fnLeftShiftModifiers | M::rightShift), Result::modifierOnly},
        {modifierOnly(fn | M::leftShift), Result::modifierOnly},
        {modifierOnly(M::control), Result::modifierOnly},
        {modifierOnly(fn | M::command), Result::modifierOnly},
        {modifierOnly(M::shift | M::leftShift), Result::modifierOnly},
        {modifierOnly(M {}), Result::modifierOnly},
        {modifierOnly(M {0x90}), Result::modifierOnly},
        {key(40, M {0x81}, u"K"_s), Result::modifierOnly},
        {key(40, M::shift, u"K"_s), Result::modifierRequired},
        {key(40, M {}, u"K"_s), Result::modifierRequired},
        {key(53, M::command), Result::escapeReserved},
        {key(53, M {}), Result::escapeReserved},
        {key(54, M::command), Result::modifierOnly},
        {key(56, M::command), Result::modifierOnly},
        {key(63, M::command), Result::modifierOnly},
        {key(128, M::command), Result::modifierOnly},
        {key(130, M::command), Result::modifierOnly},
        {key(52, M::command), Result::valid},
        {key(64, M::command), Result::valid},
        {key(127, M::command), Result::valid},
        {key(0, M::command), Result::valid},
        {key(40, M::option), Result::valid},
        {key(40, M::control), Result::valid},
        {key(49, fn, u"Space"_s), Result::valid},
        {key(40, M::command | M::shift | M::leftShift, u"K"_s), Result::valid},
        {key(40, M::command | M::leftShift, u"K"_s), Result::modifierOnly},
        {key(40, M::command | M::shift | M::leftShift | M::rightShift), Result::modifierOnly},
    };
    // Where a row breaks two rules, the expected result fixes which check comes first: key 53
    // without modifiers is escapeReserved, not modifierRequired.
    for (const auto &[shortcut, expected] : cases)
        EXPECT_EQ(shortcut.validation(), expected) << describe(shortcut);
}

TEST(GlobalShortcutTest, ValidationResultsHaveTheirMessageKeys)
{
    EXPECT_EQ(
        localizationKey(Result::modifierRequired), u"settings.shortcut.error.modifier_required"_s);
    EXPECT_EQ(
        localizationKey(Result::escapeReserved), u"settings.shortcut.error.escape_reserved"_s);
    EXPECT_EQ(localizationKey(Result::modifierOnly), u"settings.shortcut.error.modifier_only"_s);
    // No row of the validation table expects `duplicate`, because a shortcut on its own cannot
    // tell whether another one already uses its keys.
    EXPECT_EQ(localizationKey(Result::duplicate), u"settings.shortcut.error.duplicate"_s);
    EXPECT_TRUE(localizationKey(Result::valid).isEmpty());
}

TEST(GlobalShortcutTest, ConflictsWhenIndistinguishable)
{
    struct Case
    {
        GlobalShortcut a;
        GlobalShortcut b;
        bool conflict;
    };
    // Two shortcuts conflict when one press could mean both. A Shift without a side (0x18)
    // therefore conflicts with a left Shift (0x38), but left and right do not conflict with each
    // other. Labels play no part, and key code 0 is still a key, so it does not conflict with a
    // shortcut that has none.
    const Case cases[] = {
        {modifierOnly(fn), modifierOnly(fn), true},
        {modifierOnly(fn | M::shift), modifierOnly(fnLeftShiftModifiers), true},
        {modifierOnly(fnLeftShiftModifiers), modifierOnly(fnLeftShiftModifiers), true},
        {modifierOnly(fnLeftShiftModifiers), modifierOnly(fnRightShiftModifiers), false},
        {modifierOnly(fn), modifierOnly(fnLeftShiftModifiers), false},
        {modifierOnly(fn), key(49, fn), false},
        {key(40, fn | M::shift), key(40, fnLeftShiftModifiers), true},
        {key(40, M::command, u"K"_s), key(40, M::command, u"Other"_s), true},
        {key(40, M::command), key(37, M::command), false},
        {key(40, M::command | M::shift), key(40, M::command), false},
        {key(0, M::command), modifierOnly(M::command), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.a) + " / " + describe(c.b));
        // Asked both ways because the relation must be symmetric; the rows where just one shortcut
        // names a side of Shift are where a one-way comparison would slip through.
        EXPECT_EQ(c.a.conflicts(c.b), c.conflict);
        EXPECT_EQ(c.b.conflicts(c.a), c.conflict);
    }
}

TEST(GlobalShortcutTest, LabelsTakePartInEqualityAndHashing)
{
    // These three would conflict with one another, yet they are unequal: equality looks at the
    // label too, down to its case.
    const GlobalShortcut labelled = key(40, M::command, u"K"_s);
    const GlobalShortcut relabelled = key(40, M::command, u"k"_s);
    const GlobalShortcut unlabelled = key(40, M::command);
    EXPECT_NE(labelled, relabelled);
    EXPECT_NE(labelled, unlabelled);
    EXPECT_NE(key(40, M::command, QString()), unlabelled);
    // Four values go in, but `labelled` is there twice, so three remain.
    EXPECT_EQ(QSet<GlobalShortcut>({labelled, relabelled, unlabelled, labelled}).size(), 3);

    // A signature is a key code and modifiers with no label. Both parts count: key 49 is in the
    // set twice, but not with control.
    const QSet<GlobalShortcutSignature> signatures {{49, M::command}, {49, M::command | M::option}};
    EXPECT_TRUE(signatures.contains({49, M::command | M::option}));
    EXPECT_FALSE(signatures.contains({49, M::control}));
}

TEST(GlobalShortcutTest, WritesOptionalMembersOnlyWhenPresent)
{
    // The text is compared exactly, so member order matters. keyCode, modifiers, keyLabel is not
    // alphabetical, the order in which nlohmann::json sorts by default, so toJson has to return a
    // type that keeps insertion order. Absent members are left out, not written as null.
    EXPECT_EQ(modifierOnly(fn).toJson().dump(), R"({"modifiers":16})");
    EXPECT_EQ(key(49, fn, u"Space"_s).toJson().dump(),
        R"({"keyCode":49,"modifiers":16,"keyLabel":"Space"})");
    // Writing does not validate: the highest values of both numbers go out unchanged, and an empty
    // label is written because it is present.
    EXPECT_EQ(key(65535, M {0xff}, QString()).toJson().dump(),
        R"({"keyCode":65535,"modifiers":255,"keyLabel":""})");
}

TEST(GlobalShortcutTest, ReadsMissingAndNullOptionalMembersAsAbsent)
{
    // Members may come in any order and unknown ones are ignored. Reading does not validate
    // either: zero modifiers and 0xff are both taken as they stand.
    const std::pair<const char *, GlobalShortcut> cases[] = {
        {R"({"modifiers":16})", modifierOnly(fn)},
        {R"({"modifiers":16,"keyCode":null,"keyLabel":null})", modifierOnly(fn)},
        {R"({"keyLabel":"↩","keyCode":36,"modifiers":1,"extra":true})",
            key(36, M::command, u"↩"_s)},
        {R"({"keyCode":0,"modifiers":0,"keyLabel":""})", key(0, M {}, QString())},
        {R"({"keyCode":65535,"modifiers":255})", key(65535, M {0xff})},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(GlobalShortcut::fromJson(nlohmann::json::parse(text)), expected) << text;
}

TEST(GlobalShortcutTest, RefusesMalformedShortcuts)
{
    // Each text is well-formed JSON, since parse would throw otherwise; it is fromJson that must
    // return nullopt. Modifiers must be an integer from 0 to 255 and a key code one from 0 to
    // 65535. 16.0 is refused although it is whole, because JSON parsing makes it a floating-point
    // number. One bad member refuses the whole shortcut, even an optional one.
    const char *const cases[] = {
        R"({})",
        R"({"modifiers":null})",
        R"({"modifiers":256})",
        R"({"modifiers":-1})",
        R"({"modifiers":16.0})",
        R"({"modifiers":"16"})",
        R"({"modifiers":true})",
        R"({"modifiers":16,"keyCode":65536})",
        R"({"modifiers":16,"keyCode":-1})",
        R"({"modifiers":16,"keyCode":49.5})",
        R"({"modifiers":16,"keyCode":"49"})",
        R"({"modifiers":16,"keyLabel":5})",
        R"({"modifiers":16,"keyLabel":["Space"]})",
        R"(16)",
        R"([{"modifiers":16}])",
        R"(null)",
    };
    for (const char *text : cases)
        EXPECT_EQ(GlobalShortcut::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
}

} // namespace
