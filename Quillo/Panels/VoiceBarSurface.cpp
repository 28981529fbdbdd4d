#include "Panels/VoiceBarSurface.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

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
            sum += (entering < length ? source[entering] : 0)
                - (leaving >= 0 ? source[leaving] : 0);
        }
    }
}

// The blurred shadow of a rounded rectangle.
QImage shadowImage(QSizeF size, qreal cornerRadius)
{
    QImage image(int(std::ceil(size.width())) + 2 * shadowPadding,
        int(std::ceil(size.height())) + 2 * shadowPadding, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(shadowOpacity)));
        painter.drawRoundedRect(
            QRectF(QPointF(shadowPadding, shadowPadding), size), cornerRadius, cornerRadius);
    }
    for (int pass = 0; pass < blurPasses; ++pass) {
        boxBlur(image, true);
        boxBlur(image, false);
    }
    return image;
}

// What paint() draws, on its own: everything a surface of one size, radius, outline and offset
// within the pixel grid looks like.
struct SurfaceKey
{
    QSizeF size;
    qreal cornerRadius;
    qreal outlineOpacity;
    bool withShadow;
    // The shape's position within its device pixel, so that the picture lands where drawing it
    // anew would.
    QPointF subpixelOffset;
    qreal devicePixelRatio;

    bool operator==(const SurfaceKey &) const = default;
};

size_t qHash(const SurfaceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.cornerRadius,
        key.outlineOpacity, key.withShadow, key.subpixelOffset.x(), key.subpixelOffset.y(),
        key.devicePixelRatio);
}

// The whole surface painted once: shadow, fill and outline. `origin` is the whole-pixel point of
// the picture that stands for the shape's pixel.
QImage surfaceImage(const SurfaceKey &key, QPointF &origin)
{
    const qreal padding = key.withShadow ? shadowPadding + std::abs(shadowOffset.y()) : 1;
    const QSizeF room = key.size + QSizeF(2 * padding + 1, 2 * padding + 1);
    QImage image((room * key.devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.devicePixelRatio);
    image.fill(Qt::transparent);
    origin = QPointF(padding, padding);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(origin + key.subpixelOffset / key.devicePixelRatio, key.size);
    if (key.withShadow) {
        painter.drawImage(shape.topLeft() + shadowOffset - QPointF(shadowPadding, shadowPadding),
            shadowImage(key.size, key.cornerRadius));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(VoiceBarSurface::fill());
    painter.drawRoundedRect(shape, key.cornerRadius, key.cornerRadius);
    painter.setPen(QPen(VoiceBarSurface::white(key.outlineOpacity), outlineWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = outlineWidth / 2;
    painter.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), key.cornerRadius - inset,
        key.cornerRadius - inset);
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
    struct Picture
    {
        QImage image;
        QPointF origin;
    };
    // A handful of surfaces in all: the pills and panels of the bar, each in a few sizes.
    static QCache<SurfaceKey, Picture> pictures(32);

    const QTransform toDevice = painter.deviceTransform();
    const QPointF deviceOrigin = toDevice.map(shape.topLeft());
    const QPointF whole(std::floor(deviceOrigin.x()), std::floor(deviceOrigin.y()));
    const qreal ratio = painter.device()->devicePixelRatio();
    const SurfaceKey key {
        shape.size(), cornerRadius, outlineOpacity, withShadow, deviceOrigin - whole, ratio};
    Picture *picture = pictures.object(key);
    if (!picture) {
        picture = new Picture;
        picture->image = surfaceImage(key, picture->origin);
        pictures.insert(key, picture);
    }
    // Drawn at whole device pixels: the picture holds the fraction itself.
    painter.drawImage(toDevice.inverted().map(whole - picture->origin * ratio), picture->image);
}

QRectF VoiceBarSurface::centred(const QRectF &area, QSizeF size)
{
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace Quillo
