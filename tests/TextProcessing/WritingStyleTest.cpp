/*
 * Checks writing styles, the custom styles behind some of them and the errors that validation can
 * return. A built-in style takes its title from L10n by its id, whereas a custom style carries its
 * own id, name and instructions and is compared by all three. Validation tests the id, then the
 * name, then the instructions, and stops at the first broken rule. It measures trimmed text but
 * leaves the style as it is; normalized() produces the trimmed copy.
 */
#include "TextProcessing/WritingStyle.h"
#include "TextProcessing/CustomWritingStyle.h"
#include "TextProcessing/WritingStyleError.h"

#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QString validID = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;

TEST(WritingStyleTest, BuiltInStylesHaveFixedIdsAndLocalizedTitles)
{
    const QList<WritingStyle> builtIns = WritingStyle::builtInStyles();
    const QStringList ids {u"direct"_s, u"correction"_s, u"light"_s, u"deep"_s};
    // Stops on a mismatch, since the loop indexes both lists by the length of ids.
    ASSERT_EQ(builtIns.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        EXPECT_EQ(builtIns[i].id(), ids[i]);
        EXPECT_FALSE(builtIns[i].customStyle().has_value());
        // For the first id this gives writing_style.direct.title.
        const QString key = u"writing_style."_s + ids[i] + u".title"_s;
        EXPECT_EQ(builtIns[i].title(), L10n::string(key));
        // If the lookup merely handed back its key, the title would be the key itself, which this
        // rules out.
        EXPECT_NE(builtIns[i].title(), key);
    }
    // A default-constructed style is correction, the same style that failed lookups fall back to.
    EXPECT_EQ(WritingStyle(), WritingStyle::correction());
}

TEST(WritingStyleTest, CustomStyleUsesItsOwnIdAndNameAndComparesAllFields)
{
    const CustomWritingStyle formal {validID, u"Formal"_s, u"Write formally."_s};
    const WritingStyle style = WritingStyle::custom(formal);
    EXPECT_EQ(style.kind(), WritingStyle::Kind::custom);
    EXPECT_EQ(style.id(), validID);
    EXPECT_EQ(style.title(), u"Formal"_s);

    EXPECT_EQ(style, WritingStyle::custom(formal));
    // The id is the same in this and the next comparison, so equality by id alone would fail here.
    EXPECT_NE(style, WritingStyle::custom({validID, u"Formal"_s, u"Write casually."_s}));
    EXPECT_NE(style, WritingStyle::custom({validID, u"Formell"_s, u"Write formally."_s}));
    EXPECT_NE(style, WritingStyle::correction());
    EXPECT_NE(WritingStyle::light(), WritingStyle::deep());
}

TEST(WritingStyleTest, ValidationReportsTheFirstBrokenRule)
{
    const QString emoji = u"\U0001F600"_s; // one scalar, two UTF-16 units
    const QString flag = u"\U0001F1E9\U0001F1EA"_s; // two scalars, one grapheme
    struct Case
    {
        const char *name;
        CustomWritingStyle style;
        std::optional<WritingStyleError> error;
    };
    // Lengths count Unicode scalars, up to 40 for a name and 2000 for instructions. Forty emoji
    // pass although they take 80 UTF-16 units, so size() would be the wrong measure. Twenty flags
    // make 40 scalars, and one more letter makes 41, which is too long even though a reader sees
    // 21 characters. Outer whitespace is left out: 2 spaces, 40 letters and a newline are 43
    // characters but count as 40. Ids need hyphens in the right places and no braces or spaces;
    // either letter case will do.
    const Case cases[] = {
        {"valid", {validID, u"Formal"_s, u"Write formally."_s}, std::nullopt},
        {"lower-case id", {validID.toLower(), u"Formal"_s, u"x"_s}, std::nullopt},
        {"id in braces", {u"{"_s + validID + u"}"_s, u"Formal"_s, u"x"_s},
            WritingStyleError::invalidCard},
        {"id without hyphens", {QString(validID).remove(u'-'), u"Formal"_s, u"x"_s},
            WritingStyleError::invalidCard},
        {"hyphen misplaced", {u"0F8FAD5BD-9CB-469F-A165-70867728950E"_s, u"Formal"_s, u"x"_s},
            WritingStyleError::invalidCard},
        {"non-hex digit", {u"0F8FAD5B-D9CB-469F-A165-70867728950G"_s, u"Formal"_s, u"x"_s},
            WritingStyleError::invalidCard},
        {"id with trailing space", {validID + u" "_s, u"Formal"_s, u"x"_s},
            WritingStyleError::invalidCard},
        {"bad id is tested before the empty name", {u"not-a-uuid"_s, QString(), QString()},
            WritingStyleError::invalidCard},
        {"blank name", {validID, u" \n\t\u2028 "_s, u"x"_s}, WritingStyleError::emptyName},
        {"empty name before empty instructions", {validID, QString(), QString()},
            WritingStyleError::emptyName},
        {"40 emoji", {validID, emoji.repeated(40), u"x"_s}, std::nullopt},
        {"41 emoji", {validID, emoji.repeated(41), u"x"_s}, WritingStyleError::longName},
        {"20 flags are 40 scalars", {validID, flag.repeated(20), u"x"_s}, std::nullopt},
        {"20 flags and a letter", {validID, flag.repeated(20) + u"a"_s, u"x"_s},
            WritingStyleError::longName},
        {"40 scalars between spaces", {validID, u"  "_s + u"a"_s.repeated(40) + u"\n"_s, u"x"_s},
            std::nullopt},
        {"blank instructions", {validID, u"Formal"_s, u"\r\n "_s},
            WritingStyleError::emptyInstructions},
        {"2000 instructions", {validID, u"Formal"_s, emoji.repeated(2000)}, std::nullopt},
        {"2001 instructions", {validID, u"Formal"_s, u"a"_s.repeated(2001)},
            WritingStyleError::longInstructions},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateCustomStyle(c.style), c.error);
    }
}

TEST(WritingStyleTest, NormalizedTrimsNameAndInstructionsOnly)
{
    // The leading space in the id must survive, so a malformed id stays visible to validation. The
    // no-break space U+00A0 counts as whitespace, and the blank line inside the instructions is
    // kept because trimming works on the ends.
    const CustomWritingStyle style {
        u" "_s + validID, u"\u00A0 My style \n"_s, u"\tLine one\n\nLine two \r\n"_s};
    const CustomWritingStyle normalized = style.normalized();
    EXPECT_EQ(normalized.id, style.id);
    EXPECT_EQ(normalized.name, u"My style"_s);
    EXPECT_EQ(normalized.instructions, u"Line one\n\nLine two"_s);
}

TEST(WritingStyleTest, NewStylesGetDistinctUpperCaseUuids)
{
    // Both calls get the same arguments, so the id is what can tell the two styles apart.
    const CustomWritingStyle first = CustomWritingStyle::withNewID(u"A"_s, u"B"_s);
    const CustomWritingStyle second = CustomWritingStyle::withNewID(u"A"_s, u"B"_s);
    EXPECT_EQ(validateCustomStyle(first), std::nullopt);
    // Validation also accepts lower case, so the upper-case form needs a check of its own.
    EXPECT_EQ(first.id, first.id.toUpper());
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, u"A"_s);
    EXPECT_EQ(first.instructions, u"B"_s);
}

TEST(WritingStyleTest, ErrorsUseTheirCaseNamesAsRawValuesAndKeys)
{
    // Going through allCases brings a newly added error under these checks, including the need for
    // a translated text.
    for (const WritingStyleError error : allCases<WritingStyleError>()) {
        const QString raw = rawValue(error);
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(fromRawValue<WritingStyleError>(raw), error);
        EXPECT_EQ(localizationKey(error), u"writing_style.error."_s + raw);
        EXPECT_EQ(localizedDescription(error), L10n::string(localizationKey(error)));
        EXPECT_NE(localizedDescription(error), localizationKey(error));
    }
    // The loop would pass on an empty list, so the number of errors is fixed here.
    EXPECT_EQ(allCases<WritingStyleError>().size(), 8u);
    EXPECT_EQ(rawValue(WritingStyleError::invalidCard), u"invalidCard"_s);
    // Raw values are matched exactly: neither another case nor an underscore spelling is
    // recognized.
    EXPECT_EQ(fromRawValue<WritingStyleError>(u"InvalidCard"), std::nullopt);
    EXPECT_EQ(fromRawValue<WritingStyleError>(u"invalid_card"), std::nullopt);
}

} // namespace
