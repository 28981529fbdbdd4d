/*
 * Checks the value that holds the selected writing style and the user's custom styles. Lookups
 * fall back to correction, and upserts either change the list or return an error and leave the
 * value as it was. Reading stored data takes two steps: fromJson judges the shape of the JSON,
 * then sanitized judges the content, migrating version 1 to 2 or rejecting the value as a whole.
 * The tests compare complete values, so an unintended change to another member shows up as well.
 */
#include "TextProcessing/WritingStylePreferences.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// The ids contain upper-case hex letters on purpose: toLower() then gives a different string for
// the same UUID, which the case-sensitivity checks rely on.
const QString idA = u"3F2504E0-4F89-41D3-9A0C-0305E82C3301"_s;
const QString idB = u"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"_s;
const QString idC = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;

// The instructions are the same for each style, so test values differ just in id and name.
CustomWritingStyle styleWith(const QString &id, const QString &name)
{
    return {id, name, u"Rewrite it."_s};
}

// Builds a value of schema version 2, the one sanitized() produces, with correction selected
// unless a test says otherwise.
WritingStylePreferences withStyles(
    QList<CustomWritingStyle> styles, QString selected = u"correction"_s)
{
    return {2, std::move(selected), std::move(styles)};
}

QStringList idsOf(const QList<WritingStyle> &styles)
{
    QStringList ids;
    for (const WritingStyle &style : styles)
        ids.append(style.id());
    return ids;
}

TEST(WritingStylePreferencesTest, DefaultsSelectCorrectionWithTheFourBuiltInStyles)
{
    const WritingStylePreferences defaults = WritingStylePreferences::defaults();
    EXPECT_EQ(defaults.schemaVersion, 2);
    EXPECT_EQ(defaults.selectedID, u"correction"_s);
    EXPECT_TRUE(defaults.customModes.isEmpty());
    // A default-constructed value must match defaults(), so either can serve as the starting
    // point.
    EXPECT_EQ(defaults, WritingStylePreferences());
    EXPECT_EQ(idsOf(defaults.allStyles()),
        (QStringList {u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s}));
}

TEST(WritingStylePreferencesTest, AllStylesAppendCustomStylesInStoredOrder)
{
    // Neither the ids nor the names are in ascending order here, so sorting by either one would
    // swap the two styles and fail.
    const auto preferences = withStyles({styleWith(idB, u"Second"_s), styleWith(idA, u"First"_s)});
    EXPECT_EQ(idsOf(preferences.allStyles()),
        (QStringList {u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s, idB, idA}));
}

TEST(WritingStylePreferencesTest, StyleLookupIsExactAndFallsBackToCorrection)
{
    const CustomWritingStyle formal = styleWith(idB, u"Formal"_s);
    const auto preferences = withStyles({formal});
    struct Case
    {
        QString id;
        WritingStyle expected;
    };
    // The last five ids match no style exactly: empty, wrong case for a built-in, wrong case for a
    // custom style, a valid id that isn't stored, and original, the id that version 1 used. Each
    // one resolves to correction instead of failing.
    const Case cases[] = {
        {u"light"_s, WritingStyle::light()},
        {u"direct"_s, WritingStyle::direct()},
        {idB, WritingStyle::custom(formal)},
        {QString(), WritingStyle::correction()},
        {u"Direct"_s, WritingStyle::correction()},
        {idB.toLower(), WritingStyle::correction()},
        {idA, WritingStyle::correction()},
        {u"original"_s, WritingStyle::correction()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(preferences.style(c.id), c.expected);
    }
}

TEST(WritingStylePreferencesTest, AddingAppendsTheNormalizedStyleAndKeepsTheSelection)
{
    // Selecting light, which is neither the default nor the added style, shows that adding leaves
    // the selection alone.
    auto preferences = withStyles({styleWith(idA, u"Formal"_s)}, u"light"_s);
    const CustomWritingStyle added {idB, u"  Casual \n"_s, u" Keep it short. "_s};
    EXPECT_EQ(preferences.upsertCustomStyle(added, false), std::nullopt);
    EXPECT_EQ(
        preferences, withStyles({styleWith(idA, u"Formal"_s), added.normalized()}, u"light"_s));
    // The comparison above calls normalized() on the expected side too, so it would hold even if
    // nothing were trimmed. The literal name settles that.
    EXPECT_EQ(preferences.customModes.last().name, u"Casual"_s);
}

TEST(WritingStylePreferencesTest, EditingReplacesInPlaceAndMayChangeCaseOfItsOwnName)
{
    // The edited style sits in the middle, so removing it and appending the new one would give a
    // different order.
    auto preferences = withStyles(
        {styleWith(idA, u"First"_s), styleWith(idB, u"Formal"_s), styleWith(idC, u"Last"_s)});
    // FORMAL equals the stored Formal when case is ignored, so the duplicate check has to skip the
    // style being edited.
    const CustomWritingStyle edited {idB, u"FORMAL"_s, u"New instructions."_s};
    EXPECT_EQ(preferences.upsertCustomStyle(edited, true), std::nullopt);
    EXPECT_EQ(preferences.customModes,
        (QList<CustomWritingStyle> {
            styleWith(idA, u"First"_s), edited, styleWith(idC, u"Last"_s)}));
    // The stored name is FORMAL by now; an accent alone doesn't make a name distinct, yet the
    // style may still take it for itself.
    EXPECT_EQ(preferences.upsertCustomStyle({idB, u"Fórmal"_s, u"x"_s}, true), std::nullopt);
}

TEST(WritingStylePreferencesTest, RejectedUpsertsLeaveTheValueUnchanged)
{
    const auto original = withStyles({styleWith(idA, u"Formal"_s), styleWith(idB, u"Casual"_s)});
    struct Case
    {
        const char *name;
        CustomWritingStyle style;
        bool editing;
        WritingStyleError error;
    };
    // Names clash after trimming and without regard to case or accents, while ids are matched
    // exactly. The editing flag must agree with the list: adding needs an unused id and editing an
    // existing one, otherwise the result is invalidCard. The id is tested before the name, so the
    // card with a bad id and an empty name doesn't report emptyName.
    const Case cases[] = {
        {"same name in other case", styleWith(idC, u"formal"_s), false,
            WritingStyleError::duplicateName},
        {"same name with accent", styleWith(idC, u"Fórmal"_s), false,
            WritingStyleError::duplicateName},
        {"same name after trimming", styleWith(idC, u" FORMAL\n"_s), false,
            WritingStyleError::duplicateName},
        {"edit into another style's name", styleWith(idB, u"formal"_s), true,
            WritingStyleError::duplicateName},
        {"adding an existing id", styleWith(idA, u"Other"_s), false,
            WritingStyleError::invalidCard},
        {"editing a missing id", styleWith(idC, u"Other"_s), true, WritingStyleError::invalidCard},
        {"editing an id in other case", styleWith(idB.toLower(), u"Other"_s), true,
            WritingStyleError::invalidCard},
        {"invalid id before empty name", {u"nope"_s, QString(), QString()}, false,
            WritingStyleError::invalidCard},
        {"validation error passes through", styleWith(idC, u"a"_s.repeated(41)), false,
            WritingStyleError::longName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own copy, so a change made by one failing case can't spill into
        // the next.
        auto preferences = original;
        EXPECT_EQ(preferences.upsertCustomStyle(c.style, c.editing), c.error);
        EXPECT_EQ(preferences, original);
    }
}

TEST(WritingStylePreferencesTest, SanitizingMigratesOrRejectsWholeValues)
{
    const CustomWritingStyle formal = styleWith(idA, u"Formal"_s);
    const CustomWritingStyle casual = styleWith(idB, u"Casual"_s);
    struct Case
    {
        const char *name;
        WritingStylePreferences input;
        std::optional<WritingStylePreferences> expected;
    };
    // Two outcomes are kept apart. An unresolvable selection is mild and becomes correction with
    // the styles kept; an unsupported version or one bad style gives nullopt for everything, even
    // when the other styles are good. Stored text isn't trimmed here as it is on upsert: a name
    // like "Formal " with its trailing space is rejected. Ids that differ just in case count as
    // duplicates, although a selection in the wrong case doesn't find its style.
    const Case cases[] = {
        {"version 1 original becomes correction", {1, u"original"_s, {}},
            withStyles({}, u"correction"_s)},
        {"version 1 light is kept", {1, u"light"_s, {formal}}, withStyles({formal}, u"light"_s)},
        {"version 2 original is unknown", {2, u"original"_s, {}}, withStyles({}, u"correction"_s)},
        {"current value is unchanged", withStyles({formal, casual}, idB),
            withStyles({formal, casual}, idB)},
        {"custom id in other case resolves to correction",
            withStyles({formal, casual}, idB.toLower()),
            withStyles({formal, casual}, u"correction"_s)},
        {"missing custom id resolves to correction", withStyles({formal}, idC),
            withStyles({formal}, u"correction"_s)},
        {"version 3", {3, u"correction"_s, {}}, std::nullopt},
        {"version 0", {0, u"correction"_s, {}}, std::nullopt},
        {"ids equal but for case", withStyles({formal, styleWith(idA.toLower(), u"Other"_s)}),
            std::nullopt},
        {"names equal but for case", withStyles({formal, styleWith(idB, u"FORMAL"_s)}),
            std::nullopt},
        {"names equal but for accents", withStyles({formal, styleWith(idB, u"Fórmal"_s)}),
            std::nullopt},
        {"name ending in a space", withStyles({styleWith(idA, u"Formal "_s)}), std::nullopt},
        {"instructions starting with a newline", withStyles({{idA, u"Formal"_s, u"\nBe."_s}}),
            std::nullopt},
        {"invalid id", withStyles({styleWith(u"formal"_s, u"Formal"_s)}), std::nullopt},
        {"one bad style among good ones", withStyles({formal, styleWith(idB, u"a"_s.repeated(41))}),
            std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.input.sanitized(), c.expected);
    }
}

TEST(WritingStylePreferencesTest, WritesCompactJsonInMemberOrder)
{
    // The name and instructions cover an umlaut, quotes and a line break. In the raw literals
    // below, \" and \n are a backslash plus a character, which is the escaped form in the JSON,
    // while the umlaut is written out unescaped.
    const auto preferences = withStyles({{idA, u"Förmlich \"A\""_s, u"Line one\nLine two"_s}}, idA);
    const QByteArray expected = R"({"schemaVersion":2,"selectedID":")" + idA.toUtf8()
        + R"(","customModes":[{"id":")" + idA.toUtf8()
        + R"(","name":"Förmlich \"A\"","instructions":"Line one\nLine two"}]})";
    EXPECT_EQ(preferences.toJson(), expected);
    EXPECT_EQ(WritingStylePreferences::fromJson(preferences.toJson()), preferences);
    EXPECT_EQ(WritingStylePreferences::defaults().toJson(),
        QByteArray(R"({"schemaVersion":2,"selectedID":"correction","customModes":[]})"));
}

TEST(WritingStylePreferencesTest, ReadsJsonStrictly)
{
    // A complete style object. The first case cuts off its closing brace with chopped(1) to append
    // one more member.
    const QByteArray mode
        = R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","name":"Formal","instructions":"Be."})";
    struct Case
    {
        const char *name;
        QByteArray json;
        bool readable;
    };
    // Reading checks presence and JSON types, not meaning, so version 3 and the unknown selection
    // x are accepted here. Numbers are strict: 2.0 is refused although it is a whole number, and
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold.
    const Case cases[] = {
        {"members in any order, extra members ignored",
            R"({"extra":[1],"customModes":[)" + mode.chopped(1)
                + R"(,"color":"red"}],"selectedID":"light","schemaVersion":1})",
            true},
        {"version 3 still decodes", R"({"schemaVersion":3,"selectedID":"x","customModes":[]})",
            true},
        {"missing schemaVersion", R"({"selectedID":"light","customModes":[]})", false},
        {"missing selectedID", R"({"schemaVersion":2,"customModes":[]})", false},
        {"missing customModes", R"({"schemaVersion":2,"selectedID":"light"})", false},
        {"schemaVersion as string",
            R"({"schemaVersion":"2","selectedID":"light","customModes":[]})", false},
        {"schemaVersion as float", R"({"schemaVersion":2.0,"selectedID":"light","customModes":[]})",
            false},
        {"schemaVersion beyond 64 bits",
            R"({"schemaVersion":9223372036854775808,"selectedID":"light","customModes":[]})",
            false},
        {"selectedID null", R"({"schemaVersion":2,"selectedID":null,"customModes":[]})", false},
        {"selectedID number", R"({"schemaVersion":2,"selectedID":1,"customModes":[]})", false},
        {"customModes object", R"({"schemaVersion":2,"selectedID":"light","customModes":{}})",
            false},
        {"mode missing instructions",
            R"({"schemaVersion":2,"selectedID":"light","customModes":[{"id":"a","name":"b"}]})",
            false},
        {"mode name as number",
            R"({"schemaVersion":2,"selectedID":"light","customModes":[{"id":"a","name":1,"instructions":"c"}]})",
            false},
        {"mode as string", R"({"schemaVersion":2,"selectedID":"light","customModes":["a"]})",
            false},
        {"top-level array", "[]", false},
        {"trailing garbage", R"({"schemaVersion":2,"selectedID":"light","customModes":[]}x)",
            false},
        {"empty data", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WritingStylePreferences::fromJson(c.json).has_value(), c.readable);
    }
    // Depends on the accepted case staying first in the table. The loop shows just that it can be
    // read; this compares the content, with version 1 still in place because migration is left to
    // sanitized().
    const auto read = WritingStylePreferences::fromJson(cases[0].json);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (WritingStylePreferences {1, u"light"_s, {{idA, u"Formal"_s, u"Be."_s}}}));
}

} // namespace
