#include "Settings/SettingsBlocks/SettingsCard.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Quillo {

SettingsCard::SettingsCard(Fill fill, QWidget *parent)
    : QWidget(parent), fill(fill), content(new QVBoxLayout(this))
{
    content->setContentsMargins(18, 18, 18, 18);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    constexpr qreal cornerRadius = 10;
    QColor background
        = palette().color(fill == Fill::controlBackground ? QPalette::Base : QPalette::Window);
    if (fill == Fill::translucentWindow)
        background.setAlphaF(0.82f);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.08f);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace Quillo
