/*
 * Paints a filled circle of fixed size with the initials centred on it, and repaints when they
 * change.
 */
#include "MainWindow/AccountInitialsAvatar.h"

#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace Quillo {

AccountInitialsAvatar::AccountInitialsAvatar(int size, int fontSize, QWidget *parent)
    : QWidget(parent), fontSize(fontSize)
{
    setFixedSize(size, size);
    // Presses reach the widget beneath as if the avatar were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountInitialsAvatar::setInitials(const QString &text)
{
    if (initials == text)
        return;
    initials = text;
    update();
}

void AccountInitialsAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(rect());
    // The gradient runs from the top-leading to the bottom-trailing corner: both points are
    // mirrored in a right-to-left layout, so the brand blue stays on the leading side.
    QLinearGradient gradient(
        QStyle::visualPos(layoutDirection(), rect(), circle.topLeft().toPoint()),
        QStyle::visualPos(layoutDirection(), rect(), circle.bottomRight().toPoint()));
    gradient.setColorAt(0, brandBlue());
    gradient.setColorAt(1, QColor::fromRgbF(0.36f, 0.68f, 1.0f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    painter.setFont(MainPageTypography::systemFont(fontSize, QFont::Bold));
    painter.drawText(circle, Qt::AlignCenter, initials);
}

} // namespace Quillo
