/*
 * Checks text helpers that work on Unicode scalars and graphemes instead of the UTF-16 units
 * QString stores: counting, decoding, trimming, case mapping, folding for comparison, and
 * classifying. Each test runs a table of inputs chosen where a unit-by-unit approach would go
 * wrong, such as surrogate pairs, joined emoji, combining marks and Hangul. Two kinds of folding
 * are kept apart: one ignores diacritics, the other ignores case alone.
 */
#include "Support/Unicode.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Builds the string from UTF-32, so a scalar beyond the BMP becomes a proper surrogate pair of two
// UTF-16 units.
QString fromScalars(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

TEST(UnicodeTest, CountsScalarsAndGraphemesNotUtf16Units)
{
    struct Case
    {
        const char *name;
        QString text;
        int scalars;
        int graphemes;
    };
    // A high surrogate followed by a letter, so it has no partner. It still counts as one scalar,
    // which makes two with the "a".
    const QString loneSurrogate = QString(QChar(0xD83D)) + u"a"_s;
    // The family emoji is three people and two joiners, so five scalars, yet it is read as one
    // grapheme. The flag is two regional indicators, four UTF-16 units in all, and again one
    // grapheme.
    const Case cases[] = {
        {"empty", QString(), 0, 0},
        {"ascii", u"abc"_s, 3, 3},
        {"flag emoji", fromScalars(U"\U0001F1E9\U0001F1EA"), 2, 1},
        {"astral letter", fromScalars(U"\U0001D400"), 1, 1},
        {"decomposed e acute", u"e\u0301"_s, 2, 1},
        {"family emoji with joiners", fromScalars(U"\U0001F468\u200D\U0001F469\u200D\U0001F467"), 5,
            1},
        {"CR LF is one grapheme", u"a\r\nb"_s, 4, 3},
        {"lone surrogate", loneSurrogate, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unicode::scalarCount(c.text), c.scalars);
        EXPECT_EQ(Unicode::graphemeCount(c.text), c.graphemes);
    }
}

TEST(UnicodeTest, ScalarsDecodePairsAndReplaceLoneSurrogates)
{
    // The string holds four UTF-16 units, but the surrogate pair decodes to one scalar, so three
    // come out.
    EXPECT_EQ(Unicode::scalars(fromScalars(U"a\U0001F600b")), U"a\U0001F600b");
    // A low surrogate at the start and a high one at the end: neither has its partner, so each
    // becomes U+FFFD, and the "x" between them survives.
    const QString broken = QString(QChar(0xDC00)) + u"x"_s + QChar(0xD800);
    EXPECT_EQ(Unicode::scalars(broken), U"\uFFFDx\uFFFD");
}

TEST(UnicodeTest, TrimsWhitespaceAndNewlinesAtBothEndsOnly)
{
    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    // The trimmed set is wider than ASCII and includes U+0085, the line and paragraph separators
    // and the no-break space. U+200B stays, since it is a format character and not white space.
    const Case cases[] = {
        {"plain spaces", u"  a b  "_s, u"a b"_s},
        {"tab and newlines", u"\t\r\nab\n"_s, u"ab"_s},
        {"next line U+0085", u"\u0085ab\u0085"_s, u"ab"_s},
        {"line and paragraph separators", u"\u2028ab\u2029"_s, u"ab"_s},
        {"ideographic and no-break space", u"\u3000\u00A0ab\u3000"_s, u"ab"_s},
        {"inner white space kept", u" a \u3000 b "_s, u"a \u3000 b"_s},
        {"zero width space is not white space", u"\u200Bab\u200B"_s, u"\u200Bab\u200B"_s},
        {"only white space", u" \t\n\u2028 "_s, QString()},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QString treats null and empty as equal, so the rows that expect QString() accept either.
        EXPECT_EQ(Unicode::trimmed(c.input), c.expected);
    }
}

TEST(UnicodeTest, UsesFullCaseMappingInTheRootLocale)
{
    // Full mapping may change the length: "ß" becomes two letters, so a result cannot be assumed
    // to fit in the space of its input.
    EXPECT_EQ(Unicode::uppercased(u"straße"_s), u"STRASSE"_s);
    EXPECT_EQ(Unicode::uppercased(u"ß"_s), u"SS"_s);
    // Root locale, not Turkish: dotted capital I lower-cases to i with a combining dot.
    EXPECT_EQ(Unicode::lowercased(u"\u0130"_s), u"i\u0307"_s);
    // The astral letter has no lower-case form. It must come through whole, with its surrogate
    // pair intact.
    EXPECT_EQ(Unicode::lowercased(u"ÀB\U0001D400"_s), u"àb\U0001D400"_s);
    EXPECT_EQ(Unicode::uppercased(QString()), QString());
    // Output longer than the input in UTF-16 units.
    EXPECT_EQ(Unicode::uppercased(u"ßßßßßßßßßß"_s), QString(20, u'S'));
}

TEST(UnicodeTest, FoldedIgnoresCaseDiacriticsAndNormalizationForm)
{
    struct Case
    {
        QString left;
        QString right;
        bool equal;
    };
    // The Hangul row compares two composed syllables with the six jamo they consist of, three for
    // each, so both sides must reach the same normalization form.
    const Case cases[] = {
        {u"Résumé"_s, u"RESUME"_s, true},
        {u"Résumé"_s, u"resume"_s, true},
        {u"\u00E9"_s, u"e\u0301"_s, true},
        {u"Straße"_s, u"STRASSE"_s, true},
        {u"ÅNGSTRÖM"_s, u"angstrom"_s, true},
        {u"\uD55C\uAE00"_s, u"\u1112\u1161\u11AB\u1100\u1173\u11AF"_s, true},
        {u"resume"_s, u"resumes"_s, false},
        {u"a"_s, u"b"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left.toStdString() + " vs " + c.right.toStdString());
        EXPECT_EQ(Unicode::folded(c.left) == Unicode::folded(c.right), c.equal);
    }
    // Comparing two folded strings would not notice a fold into some other form, so this fixes the
    // exact result: lower case without accents.
    EXPECT_EQ(Unicode::folded(u"Résumé"_s), u"resume"_s);
    // Composed Hangul comes back composed.
    EXPECT_EQ(Unicode::folded(u"\u1112\u1161\u11AB"_s), u"\uD55C"_s);
}

TEST(UnicodeTest, CaseFoldingKeepsDiacritics)
{
    struct Case
    {
        QString left;
        QString right;
        // Given to both sides of the comparison. It matters for the Turkic rows, where "I" and "i"
        // are different letters.
        QString languageCode;
        bool equal;
    };
    // Composed and decomposed é still match, so the fold normalizes, but é and a plain e do not.
    // For "tr", "I" no longer equals "i", while U+0130 does.
    const Case cases[] = {
        {u"ABC"_s, u"abc"_s, {}, true},
        {u"Straße"_s, u"STRASSE"_s, {}, true},
        {u"\u00E9"_s, u"e\u0301"_s, {}, true},
        {u"\u00C9"_s, u"e\u0301"_s, {}, true},
        {u"é"_s, u"e"_s, {}, false},
        {u"Résumé"_s, u"resume"_s, {}, false},
        // The Turkic capital I folds to the dotless i.
        {u"I"_s, u"i"_s, {}, true},
        {u"I"_s, u"i"_s, u"tr"_s, false},
        {u"\u0130"_s, u"i"_s, u"tr"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left.toStdString() + " vs " + c.right.toStdString());
        EXPECT_EQ(Unicode::caseFolded(c.left, c.languageCode)
                == Unicode::caseFolded(c.right, c.languageCode),
            c.equal);
    }
}

TEST(UnicodeTest, ClassifiesScalarsByGeneralCategory)
{
    using Predicate = std::function<bool(char32_t)>;
    struct Case
    {
        const char *name;
        char32_t scalar;
        // Gives the different classifiers one type, so that each row can name the one it tests.
        Predicate predicate;
        bool expected;
    };
    const Predicate letter = Unicode::isLetter;
    const Predicate mark = Unicode::isMark;
    const Predicate number = Unicode::isNumber;
    const Predicate alphanumeric = Unicode::isAlphanumeric;
    const Predicate controlOrFormat = Unicode::isControlOrFormat;
    const Predicate whitespace = Unicode::isWhitespaceOrNewline;
    // The same scalar appears under several predicates because the classes overlap or exclude each
    // other: U+0301 is both a mark and alphanumeric, while U+200B is a format character but not
    // white space.
    const Case cases[] = {
        {"Hebrew alef is a letter", U'\u05D0', letter, true},
        {"astral letter", U'\U0001D400', letter, true},
        {"digit is not a letter", U'3', letter, false},
        {"combining acute is a mark", U'\u0301', mark, true},
        {"spacing mark", U'\u093E', mark, true},
        {"letter is not a mark", U'e', mark, false},
        {"Arabic-Indic three is a number", U'\u0663', number, true},
        {"Roman numeral is a number", U'\u2162', number, true},
        {"letter is not a number", U'x', number, false},
        {"mark is alphanumeric", U'\u0301', alphanumeric, true},
        {"number is alphanumeric", U'\u0663', alphanumeric, true},
        {"punctuation is not alphanumeric", U'-', alphanumeric, false},
        {"left-to-right mark is format", U'\u200E', controlOrFormat, true},
        {"zero width space is format", U'\u200B', controlOrFormat, true},
        {"escape is control", U'\x1B', controlOrFormat, true},
        {"letter is neither", U'a', controlOrFormat, false},
        {"tab is white space", U'\t', whitespace, true},
        {"form feed is a newline", U'\f', whitespace, true},
        {"next line is a newline", U'\u0085', whitespace, true},
        {"en space", U'\u2002', whitespace, true},
        {"zero width space is not white space", U'\u200B', whitespace, false},
        {"letter is not white space", U'a', whitespace, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.predicate(c.scalar), c.expected);
    }
}

} // namespace
