/*
 * Pins down how text is measured for the accessibility bridge of each toolkit. The toolkit's name
 * selects a counting, and that counting gives two lengths for the same text, one for offsets and
 * one for an insertion, which differ outside Qt.
 */
#include "Platform/Linux/AtspiTextOffsets.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

TEST(AtspiTextOffsetsTest, OnlyQtsBridgeCountsUtf16)
{
    // The name has to match exactly: "qt" in lower case, an unknown name and a null pointer all
    // fall back to code points.
    const std::pair<const char *, AtspiTextCounting> cases[] = {
        {"Qt", AtspiTextCounting::utf16},
        {"GTK", AtspiTextCounting::codePoints},
        {"gtk", AtspiTextCounting::codePoints},
        {"Gecko", AtspiTextCounting::codePoints},
        {"qt", AtspiTextCounting::codePoints},
        {nullptr, AtspiTextCounting::codePoints},
    };
    for (const auto &[toolkit, counting] : cases) {
        SCOPED_TRACE(toolkit ? toolkit : "none");
        EXPECT_EQ(atspiTextCounting(toolkit), counting);
    }
}

TEST(AtspiTextOffsetsTest, LengthsCountWhatTheBridgeCounts)
{
    struct Case
    {
        const char *name;
        QString text;
        qsizetype utf16Offsets;
        qsizetype codePointOffsets;
        // What an insertion gives as its length: UTF-16 units for Qt, UTF-8 bytes for the others.
        qsizetype qtInsertion;
        qsizetype otherInsertion;
    };
    // The mixed row adds up as 5 + 1 + 2 + 1 + 2 = 11 UTF-16 units, 10 code points with the emoji
    // as one, and 7 + 1 + 4 + 1 + 6 = 19 bytes in UTF-8.
    const Case cases[] = {
        {"empty", QString(), 0, 0, 0, 0},
        {"ASCII", u"hello"_s, 5, 5, 5, 5},
        {"Latin with umlauts", u"Grüße"_s, 5, 5, 5, 7},
        {"beyond the BMP", u"👋"_s, 2, 1, 2, 4},
        {"mixed", u"Grüße 👋 東京"_s, 11, 10, 11, 19},
        // A surrogate without its pair is one code point of its own, sent in UTF-8 as "?".
        {"lone surrogate", QString(QChar(0xd83d)) + u"a"_s, 2, 2, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(atspiOffsetLength(c.text, AtspiTextCounting::utf16), c.utf16Offsets);
        EXPECT_EQ(atspiOffsetLength(c.text, AtspiTextCounting::codePoints), c.codePointOffsets);
        EXPECT_EQ(atspiInsertionLength(c.text, AtspiTextCounting::utf16), c.qtInsertion);
        EXPECT_EQ(atspiInsertionLength(c.text, AtspiTextCounting::codePoints), c.otherInsertion);
    }
}

} // namespace
} // namespace Quillo
