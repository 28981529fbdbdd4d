/*
 * Checks the layout arithmetic that places items left to right, starts a new row when the next
 * would pass the width, and reports the total height.
 */
#include "Shortcuts/ShortcutSettings/KeyCapFlow.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

TEST(KeyCapFlowTest, WrapsWhenTheNextItemWouldRunPastTheWidth)
{
    // The tallest item sets its row's height: row two starts at 34 + 5 = 39, row three at 39 + 32
    // + 5 = 76.
    const QList<QSize> caps {{60, 30}, {50, 34}, {40, 30}, {70, 32}, {40, 30}};
    const KeyCapFlow::Arrangement arrangement = KeyCapFlow::arrange(caps, 150, 5);
    // 60 + 5 + 50 fits, + 5 + 40 does not; 40 + 5 + 70 fits, + 5 + 40 does not.
    EXPECT_EQ(arrangement.frames,
        (QList<QRect> {QRect(0, 0, 60, 30), QRect(65, 0, 50, 34), QRect(0, 39, 40, 30),
            QRect(45, 39, 70, 32), QRect(0, 76, 40, 30)}));
    EXPECT_EQ(arrangement.height, 34 + 5 + 32 + 5 + 30) << "the rows' heights and the gaps";
}

TEST(KeyCapFlowTest, AnItemAloneOnItsRowMayBeWiderThanTheRest)
{
    const KeyCapFlow::Arrangement arrangement = KeyCapFlow::arrange({{200, 30}, {20, 30}}, 150, 5);
    EXPECT_EQ(arrangement.frames, (QList<QRect> {QRect(0, 0, 200, 30), QRect(0, 35, 20, 30)}))
        << "the first item of a row never starts a new one";
    // No items means no rows and no gaps.
    EXPECT_EQ(KeyCapFlow::arrange({}, 150, 5).height, 0);
}

} // namespace
