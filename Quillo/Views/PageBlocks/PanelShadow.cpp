#include "Views/PageBlocks/PanelShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace Quillo {

namespace {

// The panel's shape through Qt's own drop-shadow effect, in a scene of its own: the shadow is cast
// clear of the shape, below it, and only the shadow is kept.
QImage makeShadow(const PanelShadow::Look &look, QSize panel, qreal devicePixelRatio)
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
    QImage picture = scenePicture.copy(QRect(
        (shadow.topLeft() - drawn.topLeft()) * devicePixelRatio, shadow.size() * devicePixelRatio));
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
