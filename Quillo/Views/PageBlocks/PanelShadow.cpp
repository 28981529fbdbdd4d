#include "Views/PageBlocks/PanelShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cstdlib>
#include <utility>

namespace Quillo {

namespace {

// The panel's shape through Qt's own drop-shadow effect, in a scene of its own: the shadow is cast
// clear of the shape, below it, and only the shadow is kept. In device pixels.
QImage blurredShadow(const PanelShadow::Look &look, QSize panel, qreal devicePixelRatio)
{
    const int blur = look.blurRadius;
    const QPoint clear(0, panel.height() + 2 * blur + std::abs(look.offset.y()));
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), panel), look.cornerRadius, look.cornerRadius);
    auto *item = scene.addPath(shape, Qt::NoPen, QColor::fromRgbF(0, 0, 0, look.panelOpacity));
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setColor(look.colour);
    effect->setBlurRadius(blur);
    effect->setOffset(look.offset + clear);
    item->setGraphicsEffect(effect);

    // The scene draws an item only where its own bounds are asked for: the shape and its shadow.
    const QRect shadow
        = QRect(look.offset + clear, panel).marginsAdded(QMargins(blur, blur, blur, blur));
    const QRect drawn = shadow.united(QRect(QPoint(), panel));
    QImage scenePicture(drawn.size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    scenePicture.setDevicePixelRatio(devicePixelRatio);
    scenePicture.fill(Qt::transparent);
    QPainter painter(&scenePicture);
    scene.render(&painter, QRectF(QPointF(), drawn.size()), drawn);
    painter.end();
    return scenePicture.copy(QRect(
        (shadow.topLeft() - drawn.topLeft()) * devicePixelRatio, shadow.size() * devicePixelRatio));
}

// The three parts of a length along one axis of the shadow, as (start, length) in the picture
// of a smaller panel and in the shadow drawn: the part before the middle line, the line, which is
// stretched, and the part after it.
std::array<std::pair<std::pair<int, int>, std::pair<int, int>>, 3> stretchedParts(
    int pictureLength, int length)
{
    const int middle = pictureLength / 2;
    const int after = pictureLength - middle - 1;
    return {std::pair {std::pair {0, middle}, std::pair {0, middle}},
        std::pair {std::pair {middle, 1}, std::pair {middle, length - middle - after}},
        std::pair {std::pair {middle + 1, after}, std::pair {length - after, after}}};
}

// Beyond this from its corners (the corner's arc, then the blur's radius, past which the blur
// changes no pixel by more than a rounding), the shadow of a panel's edge no longer changes along
// the edge: a larger panel's shadow is that of a smaller one with the same corners, its middle
// lines stretched along the edges.
int cornerReach(const PanelShadow::Look &look)
{
    return qCeil(look.cornerRadius) + look.blurRadius;
}

} // namespace

PanelShadow::PanelShadow(Look look) : look(look) { }

bool PanelShadow::stretches(QSize panel) const
{
    const int reach = cornerReach(look);
    return panel.width() > 2 * reach + 1 && panel.height() > 2 * reach + 1;
}

void PanelShadow::prepare(QSize panel, qreal devicePixelRatio)
{
    if (panel.isEmpty())
        return;
    const int reach = cornerReach(look);
    const QSize blurred = stretches(panel) ? QSize(2 * reach + 1, 2 * reach + 1) : panel;
    if (picture.isNull() || pictureShape != blurred
        || !qFuzzyCompare(picture.devicePixelRatio(), devicePixelRatio)) {
        picture = blurredShadow(look, blurred, devicePixelRatio);
        picture.setDevicePixelRatio(devicePixelRatio);
        pictureShape = blurred;
    }
}

void PanelShadow::paint(QPainter &painter, const QRect &panel, qreal devicePixelRatio)
{
    // An empty panel casts none.
    if (panel.isEmpty())
        return;
    prepare(panel.size(), devicePixelRatio);
    const QPoint origin = panel.topLeft() + look.offset - QPoint(look.blurRadius, look.blurRadius);
    if (!stretches(panel.size())) {
        painter.drawImage(origin, picture);
        return;
    }
    // In the picture's pixels; each part is drawn where the shadow's device pixels put it.
    const QSize shadow
        = (panel.size() + QSize(2 * look.blurRadius, 2 * look.blurRadius)) * devicePixelRatio;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const auto &[sourceX, targetX] : stretchedParts(picture.width(), shadow.width())) {
        for (const auto &[sourceY, targetY] : stretchedParts(picture.height(), shadow.height())) {
            const QRectF target(targetX.first / devicePixelRatio, targetY.first / devicePixelRatio,
                targetX.second / devicePixelRatio, targetY.second / devicePixelRatio);
            painter.drawImage(target.translated(origin), picture,
                QRect(sourceX.first, sourceY.first, sourceX.second, sourceY.second));
        }
    }
    painter.restore();
}

} // namespace Quillo
