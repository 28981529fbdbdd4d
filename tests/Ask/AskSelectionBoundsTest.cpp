/*
 * Checks the two size bounds on a selection, one on the length of a range before its text is read
 * and one on the text itself, each at its last accepted and first refused value.
 */
#include "Ask/Exchange/AskSelectionBounds.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

TEST(AskSelectionBoundsTest, RangesOverTheUtf16BoundAreNotRead)
{
    const std::pair<qint64, bool> cases[] = {
        {0, true},
        {32000, true},
        {32001, false},
        {1'000'000, false},
    };
    for (const auto &[length, readable] : cases) {
        SCOPED_TRACE(length);
        EXPECT_EQ(AskSelectionBounds::rangeMayBeRead(length), readable);
    }
}

TEST(AskSelectionBoundsTest, TextsKeepWithinBothBounds)
{
    // The text bound is 16000 scalars. As a scalar takes at most two UTF-16 units, a text within
    // it never exceeds 32000 units, the longest range that may be read.
    const std::tuple<const char *, QString, bool> cases[] = {
        {"empty", QString(), true},
        {"16000 letters", QString(16000, u'a'), true},
        {"16001 letters", QString(16001, u'a'), false},
        // 20000 UTF-16 units, 10000 scalars.
        {"10000 characters beyond the BMP", u"😀"_s.repeated(10000), true},
        // 32000 UTF-16 units, 16000 scalars.
        {"16000 characters beyond the BMP", u"😀"_s.repeated(16000), true},
        {"16001 characters beyond the BMP", u"😀"_s.repeated(16001), false},
    };
    for (const auto &[name, text, fits] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AskSelectionBounds::textFits(text), fits);
    }
}

} // namespace
} // namespace Quillo
