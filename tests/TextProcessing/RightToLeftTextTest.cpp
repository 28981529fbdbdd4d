/*
 * Passes a table of strings to isRightToLeftText and checks that the first character belonging to
 * a script decides the direction, with digits and quotation marks ahead of it passed over.
 */
#include "TextProcessing/RightToLeftText.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

TEST(RightToLeftTextTest, TheFirstLetterDecides)
{
    struct Case
    {
        const char *name;
        QString text;
        bool rightToLeft;
    };
    // Combining marks decide too: U+05B0 makes "abc" right-to-left, and U+0301 keeps the Hebrew
    // after it left-to-right. Text without a letter, the empty string included, counts as
    // left-to-right.
    const Case cases[] = {
        {"empty", QString(), false},
        {"digits and punctuation only", u"123, 456!? \u2014"_s, false},
        {"digits then Hebrew", u"42 שלום"_s, true},
        {"Latin then Hebrew", u"ok שלום"_s, false},
        {"Arabic", u"مرحبا world"_s, true},
        {"quote then Persian", u"«سلام»"_s, true},
        {"Arabic presentation form", u"\uFEFB"_s, true},
        {"Hebrew presentation form", u"\uFB1D"_s, true},
        {"Arabic mathematical letter", u"\U0001EE00"_s, true},
        {"emoji then Latin", u"\U0001F600 hello"_s, false},
        {"Cyrillic", u"Привет"_s, false},
        {"CJK", u"中文 עברית"_s, false},
        {"Hebrew point before Latin", u"\u05B0abc"_s, true},
        {"Latin accent before Hebrew", u"\u0301שלום"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRightToLeftText(c.text), c.rightToLeft);
    }
}

} // namespace
