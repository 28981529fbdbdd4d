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

// The shadow of a panel of `size` (device pixels) from that of a smaller one with the same corners:
// its corners as they are, and the lines across its middle stretched along the edges, where the
// shadow does not change.
QImage stretched(const QImage &small, QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Along one axis: the part before the middle line, the line, the part after it.
    const auto parts = [](int smallLength, int length) {
        const int middle = smallLength / 2;
        const int after = smallLength - middle - 1;
        return std::array {std::pair {std::pair {0, middle}, std::pair {0, middle}},
            std::pair {std::pair {middle, 1}, std::pair {middle, length - middle - after}},
            std::pair {std::pair {middle + 1, after}, std::pair {length - after, after}}};
    };
    for (const auto &[sourceX, targetX] : parts(small.width(), size.width())) {
        for (const auto &[sourceY, targetY] : parts(small.height(), size.height())) {
            painter.drawImage(QRect(targetX.first, targetY.first, targetX.second, targetY.second),
                small, QRect(sourceX.first, sourceY.first, sourceX.second, sourceY.second));
        }
    }
    return picture;
}

QImage makeShadow(const PanelShadow::Look &look, QSize panel, qreal devicePixelRatio)
{
    // Beyond this from its corners, the shadow of a panel's edge no longer changes along the edge.
    const int reach = qCeil(look.cornerRadius) + 2 * look.blurRadius;
    const QSize small(2 * reach + 1, 2 * reach + 1);
    QImage picture;
    if (panel.width() > small.width() && panel.height() > small.height()) {
        picture = stretched(blurredShadow(look, small, devicePixelRatio),
            (panel + QSize(2 * look.blurRadius, 2 * look.blurRadius)) * devicePixelRatio);
    } else {
        picture = blurredShadow(look, panel, devicePixelRatio);
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace

PanelShadow::PanelShadow(Look look) : look(look) { }

void PanelShadow::paint(QPainter &painter, const QRect &panel, qreal devicePixelRatio)
{
    const QSize made = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize()
        - QSize(2 * look.blurRadius, 2 * look.blurRadius);
    if (picture.isNull() || made != panel.size()
        || !qFuzzyCompare(picture.devicePixelRatio(), devicePixelRatio))
        picture = makeShadow(look, panel.size(), devicePixelRatio);
    painter.drawImage(
        panel.topLeft() + look.offset - QPoint(look.blurRadius, look.blurRadius), picture);
}

} // namespace Quillo
