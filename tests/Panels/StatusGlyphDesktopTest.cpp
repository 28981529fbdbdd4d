#include "Panels/StatusGlyph.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

// The status glyph as a tray host shows it: painted over its panel's colour, untinted.
QImage onPanel(const QColor &glyph, const QColor &panel, int scale)
{
    QImage image(19 * scale, 19 * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(panel);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, statusGlyphIcon(glyph).pixmap(QSize(19, 19), qreal(scale)));
    painter.end();
    if (const QByteArray folder = qgetenv("QUILLO_STATUS_GLYPH_IMAGES"); !folder.isEmpty())
        image.save(QStringLiteral("%1/glyph-%2-on-%3-%4x.png")
                       .arg(QString::fromLocal8Bit(folder), glyph.name().mid(1),
                           panel.name().mid(1))
                       .arg(scale));
    return image;
}

// Pixels that stand out from the panel by at least a third of the grey scale.
int standingOut(const QImage &image, const QColor &panel)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += std::abs(qGray(image.pixel(x, y)) - qGray(panel.rgb())) >= 85;
    }
    return count;
}

// The glyph in the application's text colour (black in a light style, white in a dark one) reads
// on a dark tray and on a light one alike.
TEST(StatusGlyphDesktopTest, TheGlyphReadsOnADarkAndOnALightPanel)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the headless desktop";
    const QColor panels[] = {QColor(0x1F, 0x1F, 0x1F), QColor(0xF2, 0xF2, 0xF2)};
    const QColor glyphs[] = {Qt::black, Qt::white};
    for (const QColor &glyph : glyphs) {
        for (const QColor &panel : panels) {
            for (const int scale : {1, 2}) {
                SCOPED_TRACE(
                    (glyph.name() + QStringLiteral(" on ") + panel.name()).toStdString());
                SCOPED_TRACE(scale);
                // The four bars are about 40 square points of stroke.
                EXPECT_GE(standingOut(onPanel(glyph, panel, scale), panel), 30 * scale * scale);
            }
        }
    }
}

} // namespace
