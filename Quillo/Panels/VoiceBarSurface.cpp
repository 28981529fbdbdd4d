#include "Panels/VoiceBarSurface.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace Quillo {

namespace {

constexpr qreal outlineWidth = 0.75;
constexpr qreal shadowOpacity = 0.30;
constexpr QPointF shadowOffset {0, 5};
// Three passes of a box blur of this half width approximate the soft edge of a blur radius 10.
constexpr int blurHalfWidth = 5;
constexpr int blurPasses = 3;
constexpr int shadowPadding = blurHalfWidth * blurPasses + 1;

// One box-blur pass over the alpha of a premultiplied black image, along rows or columns.
void boxBlur(QImage &image, bool alongRows)
{
    const int length = alongRows ? image.width() : image.height();
    const int lines = alongRows ? image.height() : image.width();
    std::vector<int> source(length);
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb & {
            const int x = alongRows ? i : line;
            const int y = alongRows ? line : i;
            return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            source[i] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -blurHalfWidth; i <= blurHalfWidth; ++i)
            sum += (i >= 0 && i < length) ? source[i] : 0;
        const int width = 2 * blurHalfWidth + 1;
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(0, 0, 0, sum / width);
            const int leaving = i - blurHalfWidth;
            const int entering = i + blurHalfWidth + 1;
            sum += (entering < length ? source[entering] : 0) - (leaving >= 0 ? source[leaving] : 0);
        }
    }
}

// The blurred shadow of a rounded rectangle, made once per size and radius.
QImage shadowImage(QSizeF size, qreal cornerRadius)
{
    static QCache<QString, QImage> cache(32);
    const QString key = QString::number(size.width()) + u'x' + QString::number(size.height())
        + u'r' + QString::number(cornerRadius);
    if (const QImage *cached = cache.object(key))
        return *cached;
    QImage image(int(std::ceil(size.width())) + 2 * shadowPadding,
        int(std::ceil(size.height())) + 2 * shadowPadding, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        painter.drawRoundedRect(QRectF(QPointF(shadowPadding, shadowPadding), size), cornerRadius,
            cornerRadius);
    }
    for (int pass = 0; pass < blurPasses; ++pass) {
        boxBlur(image, true);
        boxBlur(image, false);
    }
    cache.insert(key, new QImage(image));
    return image;
}

} // namespace

QColor VoiceBarSurface::white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor VoiceBarSurface::fill()
{
    return QColor::fromRgbF(0, 0, 0, 0.96f);
}

void VoiceBarSurface::paint(QPainter &painter, const QRectF &shape, qreal cornerRadius,
    qreal outlineOpacity, bool withShadow)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (withShadow) {
        painter.drawImage(shape.topLeft() + shadowOffset - QPointF(shadowPadding, shadowPadding),
            shadowImage(shape.size(), cornerRadius));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    painter.setPen(QPen(white(outlineOpacity), outlineWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = outlineWidth / 2;
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
        cornerRadius - inset);
    painter.restore();
}

QRectF VoiceBarSurface::centred(const QRectF &area, QSizeF size)
{
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace Quillo
