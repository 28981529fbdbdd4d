#include "Views/Brand/QuilloMark.h"

#include "Views/Brand/BrandColors.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

QImage tile(double markScale, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QuilloMark::paint(painter, 96, markScale, direction);
    return image;
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue());
}

TEST(QuilloMark, WhiteBarsOnARoundedGradientTile)
{
    const QImage image = tile(0.5);
    // The corners stay clear of the rounded square.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(95, 95).alpha(), 0);
    // The longest bar runs through the middle: grid x 9 of 24 on a grid half the tile, centred.
    EXPECT_EQ(image.pixelColor(24 + 18, 48), QColor(Qt::white));
    // Between the bars the gradient shows, brand blue at the top leading corner.
    EXPECT_LT(distance(image.pixelColor(20, 20), brandBlue()),
        distance(image.pixelColor(20, 20), brandSkyBlue()));
    EXPECT_LT(distance(image.pixelColor(76, 76), brandSkyBlue()),
        distance(image.pixelColor(76, 76), brandBlue()));
    // Right to left, the gradient starts at the top right.
    const QImage mirrored = tile(0.5, Qt::RightToLeft);
    EXPECT_LT(distance(mirrored.pixelColor(76, 20), brandBlue()),
        distance(mirrored.pixelColor(76, 20), brandSkyBlue()));
}

TEST(QuilloMark, AtFullScaleTheLongestBarStopsShortOfTheEdges)
{
    const QImage image = tile(1);
    // The bar at grid x 9 reaches from 2.5 to 21.5 grid units with its caps: 10 to 86 here.
    EXPECT_EQ(image.pixelColor(36, 12), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(36, 6), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(36, 90), QColor(Qt::white));
}

} // namespace
