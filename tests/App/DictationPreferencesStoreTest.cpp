/*
 * Pins down how the preference store turns raw stored values into settings and when it writes them
 * back. Tests seed an in-memory database, call the loaders or savers of a store built on it, and
 * compare the result, the stored value and often the write count. Seeding is not counted as a
 * write, so a count above zero comes from the store. Stored values carry a type, so text, data,
 * integers and Booleans under one key can load differently.
 */
#include "App/DictationPreferencesStore.h"

#include "Fakes/InMemoryPreferenceDatabase.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Seed = QList<std::pair<QString, PreferenceValue>>;

// Modifier masks, which the JSON below gives in decimal: fn is 16 and fnLeftShift 56, that is 0x20
// + 0x10 + 0x08. The plain Fn + Shift of a migration case is 24, the same mask without 0x20.
constexpr quint8 fn = 0x10;
constexpr quint8 fnLeftShift = 0x38;
constexpr quint8 command = 0x01;

GlobalShortcut shortcut(
    std::optional<quint16> keyCode, quint8 modifiers, std::optional<QString> label = std::nullopt)
{
    return {keyCode, ShortcutModifiers {modifiers}, std::move(label)};
}

const GlobalShortcut fnAlone = shortcut(std::nullopt, fn);
const GlobalShortcut fnSpace = shortcut(49, fn, u"Space"_s);
const GlobalShortcut fnLeftShiftAlone = shortcut(std::nullopt, fnLeftShift);

// Makes the value data and not text. The loaders keep the two apart: the same characters as a
// QString fail where data is expected, and the reverse.
QByteArray bytes(const char *json)
{
    return QByteArray(json);
}

// The database is declared first because the store is constructed from it. Tests may seed after
// that, since the store reads the database on each load.
class DictationPreferencesStoreTest : public testing::Test
{
protected:
    void seed(const Seed &values)
    {
        for (const auto &[key, value] : values)
            database.seed(key, value);
    }

    InMemoryPreferenceDatabase database;
    DictationPreferencesStore store {database};
};

// Falling back must not persist the default, hence the write count of zero after all these loads.
TEST_F(DictationPreferencesStoreTest, AnEmptyDatabaseLoadsEveryDefaultAndWritesNothing)
{
    EXPECT_EQ(store.loadInterfaceLanguage(), InterfaceLanguage::system);
    EXPECT_EQ(store.loadActionShortcuts(false), ActionShortcuts::defaults());
    EXPECT_TRUE(store.loadPressAndHoldEnabled());
    EXPECT_TRUE(store.loadAudioCuesEnabled());
    EXPECT_EQ(store.loadWritingStyles(), WritingStylePreferences::defaults());
    EXPECT_FALSE(store.loadRemoveTrailingPeriod());
    EXPECT_EQ(store.loadTranslationTargetLanguage(), TranslationTargetLanguage::english);
    EXPECT_EQ(store.loadSystemAudioBehavior(), SystemAudioBehavior::mute);
    EXPECT_FALSE(store.loadAskAnythingDataConsent());
    EXPECT_EQ(database.writeCount(), 0);
    EXPECT_EQ(&store.userDefaults(), &database);
}

// The stored set counts as a whole: an undecodable, incomplete or invalid value yields the
// complete defaults, not a repaired mix. The legacy dictationShortcut is used when actionShortcuts
// is absent; it becomes the dictation list, and a default of another action that conflicts with it
// gives way to an empty list.
TEST_F(DictationPreferencesStoreTest, LoadsShortcutsOrFallsBackToTheDefaults)
{
    const ActionShortcuts defaults = ActionShortcuts::defaults();
    // Modifiers 9 and 41 on key 40 differ by 32 and still conflict, so that set is dropped. Legacy
    // 56 takes Fn + Left Shift, which leaves translation empty while Ask keeps Fn + Space; legacy
    // key 49 with 16 empties Ask instead, although its label differs from "Space".
    const struct
    {
        const char *name;
        Seed stored;
        ActionShortcuts expected;
    } cases[] = {
        {"stored set",
            {{u"actionShortcuts"_s,
                bytes(R"({"dictation":[{"keyCode":40,"modifiers":1,"keyLabel":"K"}],
                          "translation":[],"askAnything":[]})")}},
            {{shortcut(40, command, u"K"_s)}, {}, {}}},
        {"an Ask shortcut that is invalid loads as stored",
            {{u"actionShortcuts"_s, bytes(R"({"dictation":[{"modifiers":16}],"translation":[],
                          "askAnything":[{"keyCode":53,"modifiers":1}]})")}},
            {{fnAlone}, {}, {shortcut(53, command)}}},
        {"empty dictation list",
            {{u"actionShortcuts"_s,
                bytes(R"({"dictation":[],"translation":[],"askAnything":[]})")}},
            defaults},
        {"translation conflicting with dictation",
            {{u"actionShortcuts"_s, bytes(R"({"dictation":[{"keyCode":40,"modifiers":9}],
                          "translation":[{"keyCode":40,"modifiers":41}],"askAnything":[]})")}},
            defaults},
        {"a list missing",
            {{u"actionShortcuts"_s, bytes(R"({"dictation":[{"modifiers":16}],"translation":[]})")}},
            defaults},
        {"not JSON", {{u"actionShortcuts"_s, bytes("{")}}, defaults},
        {"a string instead of data: the legacy key is not read",
            {{u"actionShortcuts"_s, u"{}"_s},
                {u"dictationShortcut"_s, bytes(R"({"modifiers":56})")}},
            defaults},
        {"migrated from a legacy Fn + Left Shift",
            {{u"dictationShortcut"_s, bytes(R"({"modifiers":56})")}},
            {{fnLeftShiftAlone}, {}, {fnSpace}}},
        {"migrated from a legacy Fn + Space",
            {{u"dictationShortcut"_s, bytes(R"({"keyCode":49,"modifiers":16,"keyLabel":"␣"})")}},
            {{shortcut(49, fn, u"␣"_s)}, defaults.translation, {}}},
        {"migrated from a legacy Fn + Shift: conflicts with Fn + Left Shift, but is invalid",
            {{u"dictationShortcut"_s, bytes(R"({"modifiers":24})")}}, defaults},
        {"migrated from a legacy Command + Escape",
            {{u"dictationShortcut"_s, bytes(R"({"keyCode":53,"modifiers":1})")}}, defaults},
        {"legacy stored as a string", {{u"dictationShortcut"_s, u"{\"modifiers\":56}"_s}},
            defaults},
        {"legacy not an object", {{u"dictationShortcut"_s, bytes("[56]")}}, defaults},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Hides the fixture's member, so that an actionShortcuts value from an earlier case cannot
        // block the legacy key in this one.
        InMemoryPreferenceDatabase database;
        for (const auto &[key, value] : testCase.stored)
            database.seed(key, value);
        EXPECT_EQ(
            DictationPreferencesStore(database).loadActionShortcuts(false), testCase.expected);
        // Holds for the migrated cases too: their result is computed on load and not saved under
        // the new key.
        EXPECT_EQ(database.writeCount(), 0);
    }
}

TEST_F(DictationPreferencesStoreTest, SavesOnlyValidShortcutSetsAndReportsTheWrite)
{
    // Key 53 with modifiers 1 is an invalid shortcut, but false below means that Ask is off, so
    // the set is saved and comes back unchanged.
    const ActionShortcuts withInvalidAsk {{fnAlone}, {}, {shortcut(53, command)}};
    EXPECT_TRUE(store.saveActionShortcuts(withInvalidAsk, false));
    EXPECT_EQ(store.loadActionShortcuts(false), withInvalidAsk);
    EXPECT_EQ(database.data(u"actionShortcuts"), withInvalidAsk.toJson());

    const int writes = database.writeCount();
    // An empty dictation list, or one shortcut shared by two actions, is refused even with Ask
    // off.
    EXPECT_FALSE(store.saveActionShortcuts({{}, {}, {}}, false));
    EXPECT_FALSE(store.saveActionShortcuts({{fnAlone}, {fnAlone}, {}}, false));
    EXPECT_EQ(database.writeCount(), writes) << "invalid sets are not written";

    // A failed write must reach the caller as false and leave the earlier set in place for the
    // next load.
    database.setWritesFail(true);
    EXPECT_FALSE(store.saveActionShortcuts(ActionShortcuts::defaults(), false));
    EXPECT_EQ(store.loadActionShortcuts(false), withInvalidAsk);
}

// The same stored set is acceptable with Ask off and not with Ask on. Loading it with Ask on gives
// up all three lists for the defaults, not just the invalid one, and saving it that way is refused
// without a write.
TEST_F(DictationPreferencesStoreTest, WithAskOnAnInvalidAskShortcutIsNeitherLoadedNorSaved)
{
    const ActionShortcuts withInvalidAsk {{fnAlone}, {}, {shortcut(53, command)}};
    ASSERT_TRUE(store.saveActionShortcuts(withInvalidAsk, false));
    EXPECT_EQ(store.loadActionShortcuts(true), ActionShortcuts::defaults());

    const int writes = database.writeCount();
    EXPECT_FALSE(store.saveActionShortcuts(withInvalidAsk, true));
    EXPECT_EQ(database.writeCount(), writes);
}

// Press-and-hold and audio cues default to true, the trailing period to false. The legacy trigger
// mode matters when no press-and-hold value is stored, and it turns the setting off only as the
// exact text "toggle"; "Toggle", or the same word as data, keeps true.
TEST_F(DictationPreferencesStoreTest, ReadsBooleansTheWayEachKeyDefines)
{
    const struct
    {
        const char *name;
        Seed stored;
        bool pressAndHold;
        bool audioCues;
        bool removeTrailingPeriod;
    } cases[] = {
        {"nothing stored", {}, true, true, false},
        {"legacy pressAndHold", {{u"dictationTriggerMode"_s, u"pressAndHold"_s}}, true, true,
            false},
        {"legacy toggle", {{u"dictationTriggerMode"_s, u"toggle"_s}}, false, true, false},
        {"legacy Toggle", {{u"dictationTriggerMode"_s, u"Toggle"_s}}, true, true, false},
        {"legacy toggle as data", {{u"dictationTriggerMode"_s, bytes("toggle")}}, true, true,
            false},
        {"stored press-and-hold wins over the legacy mode",
            {{u"dictationPressAndHoldEnabled"_s, true}, {u"dictationTriggerMode"_s, u"toggle"_s}},
            true, true, false},
        {"stored Booleans false",
            {{u"dictationPressAndHoldEnabled"_s, false}, {u"dictationAudioCuesEnabled"_s, false},
                {u"dictationRemoveTrailingPeriod"_s, false}},
            false, false, false},
        {"stored Booleans true",
            {{u"dictationPressAndHoldEnabled"_s, true}, {u"dictationAudioCuesEnabled"_s, true},
                {u"dictationRemoveTrailingPeriod"_s, true}},
            true, true, true},
        // Numbers and texts convert for two keys; the trailing period takes only a Boolean.
        {"integers 1",
            {{u"dictationPressAndHoldEnabled"_s, qint64(1)},
                {u"dictationAudioCuesEnabled"_s, qint64(1)},
                {u"dictationRemoveTrailingPeriod"_s, qint64(1)}},
            true, true, false},
        {"integers 0",
            {{u"dictationPressAndHoldEnabled"_s, qint64(0)},
                {u"dictationAudioCuesEnabled"_s, qint64(0)}},
            false, false, false},
        {"texts",
            {{u"dictationPressAndHoldEnabled"_s, u"no"_s},
                {u"dictationAudioCuesEnabled"_s, u"YES"_s},
                {u"dictationRemoveTrailingPeriod"_s, u"true"_s}},
            false, true, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        InMemoryPreferenceDatabase database;
        for (const auto &[key, value] : testCase.stored)
            database.seed(key, value);
        const DictationPreferencesStore store(database);
        EXPECT_EQ(store.loadPressAndHoldEnabled(), testCase.pressAndHold);
        EXPECT_EQ(store.loadAudioCuesEnabled(), testCase.audioCues);
        EXPECT_EQ(store.loadRemoveTrailingPeriod(), testCase.removeTrailingPeriod);
    }
}

// Three spellings of Chinese lead to one language. Matching is exact, case included: "DE", "zh-TW"
// or data in place of text gives system.
TEST_F(DictationPreferencesStoreTest, LoadsTheInterfaceLanguageWithoutRewritingIt)
{
    const struct
    {
        PreferenceValue stored;
        InterfaceLanguage expected;
    } cases[] = {
        {u"zh-CN"_s, InterfaceLanguage::simplifiedChinese},
        {u"zh-Hans"_s, InterfaceLanguage::simplifiedChinese},
        {u"zh"_s, InterfaceLanguage::simplifiedChinese},
        {u"de"_s, InterfaceLanguage::german},
        {u"system"_s, InterfaceLanguage::system},
        {u"DE"_s, InterfaceLanguage::system},
        {u"zh-TW"_s, InterfaceLanguage::system},
        {bytes("de"), InterfaceLanguage::system},
    };
    for (const auto &[stored, expected] : cases) {
        // The cases can share one database because each seed replaces the value before it.
        database.seed(u"interfaceLanguage"_s, stored);
        EXPECT_EQ(store.loadInterfaceLanguage(), expected);
        EXPECT_EQ(database.object(u"interfaceLanguage"), stored);
    }
    EXPECT_EQ(database.writeCount(), 0);
}

// Loading has one side effect here: "zh-Hans" becomes "zh" in the database, at the cost of one
// write. Unlike for the interface language, "zh-CN" is not accepted and loads as english, and a
// value that falls back like this stays stored as it was.
TEST_F(DictationPreferencesStoreTest, RewritesOnlyTheOldChineseTranslationTarget)
{
    const struct
    {
        PreferenceValue stored;
        TranslationTargetLanguage expected;
        PreferenceValue storedAfterwards;
    } cases[] = {
        {u"zh-Hans"_s, TranslationTargetLanguage::simplifiedChinese, u"zh"_s},
        {u"zh"_s, TranslationTargetLanguage::simplifiedChinese, u"zh"_s},
        {u"zh-CN"_s, TranslationTargetLanguage::english, u"zh-CN"_s},
        {u"de"_s, TranslationTargetLanguage::german, u"de"_s},
        {u"De"_s, TranslationTargetLanguage::english, u"De"_s},
        {bytes("de"), TranslationTargetLanguage::english, bytes("de")},
    };
    for (const auto &[stored, expected, storedAfterwards] : cases) {
        InMemoryPreferenceDatabase database;
        database.seed(u"dictationTranslationTargetLanguage"_s, stored);
        DictationPreferencesStore store(database);
        EXPECT_EQ(store.loadTranslationTargetLanguage(), expected);
        EXPECT_EQ(database.object(u"dictationTranslationTargetLanguage"), storedAfterwards);
        EXPECT_EQ(database.writeCount(), stored == storedAfterwards ? 0 : 1);
    }
}

// The selected ID is that of the one custom mode, so the selection resolves and sanitizing changes
// nothing. That lets this value be saved as it stands.
constexpr const char *customStyles
    = R"({"schemaVersion":2,"selectedID":"6F9619FF-8B86-D011-B42D-00C04FC964FF",
    "customModes":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Pirate","instructions":"Arr."}]})";

// The legacy switch is read when dictationWritingStyles is absent; a value there that cannot be
// decoded or has the wrong type still blocks it and gives correction. The switch itself must be a
// Boolean: true selects light, whereas integer 1 and text do not.
TEST_F(DictationPreferencesStoreTest, LoadsWritingStylesOrTheirLegacySwitch)
{
    const QString correction = u"correction"_s;
    const struct
    {
        const char *name;
        Seed stored;
        QString selectedID;
        qsizetype customStyles;
    } cases[] = {
        {"stored custom selection", {{u"dictationWritingStyles"_s, bytes(customStyles)}},
            u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s, 1},
        {"version 1 stored, sanitized on load",
            {{u"dictationWritingStyles"_s,
                bytes(R"({"schemaVersion":1,"selectedID":"original","customModes":[]})")}},
            correction, 0},
        {"unknown selection",
            {{u"dictationWritingStyles"_s,
                bytes(R"({"schemaVersion":2,"selectedID":"gone","customModes":[]})")}},
            correction, 0},
        {"undecodable, legacy switch ignored",
            {{u"dictationWritingStyles"_s, bytes("{")},
                {u"dictationTextProcessingEnabled"_s, true}},
            correction, 0},
        {"stored as a string",
            {{u"dictationWritingStyles"_s, QString::fromUtf8(customStyles)},
                {u"dictationTextProcessingEnabled"_s, true}},
            correction, 0},
        {"rejected by sanitizing",
            {{u"dictationWritingStyles"_s,
                bytes(R"({"schemaVersion":3,"selectedID":"light","customModes":[]})")}},
            correction, 0},
        {"legacy true", {{u"dictationTextProcessingEnabled"_s, true}}, u"light"_s, 0},
        {"legacy false", {{u"dictationTextProcessingEnabled"_s, false}}, correction, 0},
        {"legacy integer 1", {{u"dictationTextProcessingEnabled"_s, qint64(1)}}, correction, 0},
        {"legacy text", {{u"dictationTextProcessingEnabled"_s, u"true"_s}}, correction, 0},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        InMemoryPreferenceDatabase database;
        for (const auto &[key, value] : testCase.stored)
            database.seed(key, value);
        const WritingStylePreferences loaded
            = DictationPreferencesStore(database).loadWritingStyles();
        // Version 2 comes out whatever was stored. Version 1 loads with its selection "original"
        // replaced by correction, and version 3 is rejected whole, so even "light", a selection
        // that exists, is lost.
        EXPECT_EQ(loaded.schemaVersion, 2);
        EXPECT_EQ(loaded.selectedID, testCase.selectedID);
        EXPECT_EQ(loaded.customModes.size(), testCase.customStyles);
        EXPECT_EQ(database.writeCount(), 0);
    }
}

// Loading repairs a value, saving does not: if sanitizing would change the preferences, the save
// returns an error and does not store the cleaned form. A result of std::nullopt means success.
TEST_F(DictationPreferencesStoreTest, SavesOnlySanitizedWritingStylesThatReadBack)
{
    const WritingStylePreferences custom = *WritingStylePreferences::fromJson(bytes(customStyles));
    EXPECT_EQ(store.saveWritingStyles(custom), std::nullopt);
    EXPECT_EQ(store.loadWritingStyles(), custom);

    // Each variant breaks one rule: a selection without a matching mode, a version below or above
    // 2, a name with a leading space.
    WritingStylePreferences unresolved = custom;
    unresolved.selectedID = u"gone"_s;
    WritingStylePreferences oldSchema = WritingStylePreferences::defaults();
    oldSchema.schemaVersion = 1;
    WritingStylePreferences unknownSchema = WritingStylePreferences::defaults();
    unknownSchema.schemaVersion = 3;
    WritingStylePreferences untrimmed = custom;
    untrimmed.customModes[0].name = u" Pirate"_s;
    const int writes = database.writeCount();
    for (const auto &changedBySanitizing : {unresolved, oldSchema, unknownSchema, untrimmed})
        EXPECT_EQ(store.saveWritingStyles(changedBySanitizing), WritingStyleError::invalidCard);
    EXPECT_EQ(database.writeCount(), writes) << "nothing is written";
    EXPECT_EQ(store.loadWritingStyles(), custom);
}

// A save succeeds if the write is accepted and the bytes read back are identical; the databases
// here break these conditions in turn.
TEST_F(DictationPreferencesStoreTest, ReportsAWritingStyleSaveThatDoesNotReadBack)
{
    // The added space leaves the JSON decodable with the same meaning, so the failure shows that
    // raw bytes are compared.
    database.setWriteAlteration([](PreferenceValue value) {
        std::get<QByteArray>(value).append(' ');
        return value;
    });
    EXPECT_EQ(store.saveWritingStyles(WritingStylePreferences::defaults()),
        WritingStyleError::saveFailed);

    InMemoryPreferenceDatabase failing;
    failing.setWritesFail(true);
    EXPECT_EQ(
        DictationPreferencesStore(failing).saveWritingStyles(WritingStylePreferences::defaults()),
        WritingStyleError::saveFailed);

    // Even when the bytes already stored are the ones being saved.
    InMemoryPreferenceDatabase unchanged;
    // Reading back would match here, so the error has to come from the failed write itself.
    unchanged.seed(u"dictationWritingStyles"_s, WritingStylePreferences::defaults().toJson());
    unchanged.setWritesFail(true);
    EXPECT_EQ(
        DictationPreferencesStore(unchanged).saveWritingStyles(WritingStylePreferences::defaults()),
        WritingStyleError::saveFailed);
}

// A behavior needs its exact text; wrong case or data falls back to mute, as an absent value does.
TEST_F(DictationPreferencesStoreTest, ReadsTheSystemAudioBehaviorAndAskConsent)
{
    const struct
    {
        std::optional<PreferenceValue> stored;
        SystemAudioBehavior expected;
    } behaviors[] = {
        {std::nullopt, SystemAudioBehavior::mute},
        {u"unchanged"_s, SystemAudioBehavior::unchanged},
        {u"duck"_s, SystemAudioBehavior::duck},
        {u"mute"_s, SystemAudioBehavior::mute},
        {u"Duck"_s, SystemAudioBehavior::mute},
        {bytes("duck"), SystemAudioBehavior::mute},
    };
    for (const auto &[stored, expected] : behaviors) {
        InMemoryPreferenceDatabase database;
        if (stored)
            database.seed(u"dictationSystemAudioBehavior"_s, *stored);
        EXPECT_EQ(DictationPreferencesStore(database).loadSystemAudioBehavior(), expected);
    }

    // Consent is an equality test on version 1. Because 2 and -1 are refused as well as 0, neither
    // "at least 1" nor "not zero" would do.
    const struct
    {
        std::optional<PreferenceValue> stored;
        bool accepted;
    } consents[] = {
        {std::nullopt, false},
        {qint64(0), false},
        {qint64(1), true},
        {qint64(2), false},
        {qint64(-1), false},
    };
    for (const auto &[stored, accepted] : consents) {
        InMemoryPreferenceDatabase database;
        if (stored)
            database.seed(u"askAnythingDataConsentVersion"_s, *stored);
        EXPECT_EQ(DictationPreferencesStore(database).loadAskAnythingDataConsent(), accepted);
    }
}

} // namespace
