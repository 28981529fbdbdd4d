/*
 * Paints a text button and sizes it from its title. sizeHint measures with the widget's font,
 * which the painter also starts with, so the size matches the text that paintEvent draws. The
 * fixed size policy keeps layouts from stretching or squeezing it.
 */
#include "Panels/PanelButton.h"

#include "Panels/VoiceBarSurface.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QFontMetrics>
#include <QPainter>

namespace Quillo {

namespace {

constexpr int buttonHorizontalPadding = 12;
constexpr int buttonHeight = 28;
constexpr qreal buttonCornerRadius = 7;

} // namespace

PanelButton::PanelButton(const QColor &background, QWidget *parent)
    : QAbstractButton(parent), background(background)
{
    setFont(MainPageTypography::semibold14());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelButton::sizeHint() const
{
    return {
        QFontMetrics(font()).horizontalAdvance(text()) + 2 * buttonHorizontalPadding, buttonHeight};
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), buttonCornerRadius, buttonCornerRadius);
    // Only the title dims when the button is disabled; the background keeps its colour.
    painter.setPen(VoiceBarSurface::white(isEnabled() ? 0.90 : 0.45));
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Comes last, so that the background does not paint over it.
    SidebarFocusAppearance::draw(painter, *this);
}

} // namespace Quillo
