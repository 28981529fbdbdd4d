/*
 * Pairs a child label with a bar painted by hand beneath it: setMeter stores the meter and asks
 * for a repaint, and paintEvent draws from that stored copy.
 */
#include "Vocabulary/VocabularyPage/VocabularyUsageMeterView.h"

#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Quillo {

namespace {

constexpr int barHeight = 4;

} // namespace

VocabularyUsageMeterView::VocabularyUsageMeterView(QWidget *parent)
    : QWidget(parent), label(new QLabel(this))
{
    auto *stack = new QVBoxLayout(this);
    // Reserves the bottom strip that paintEvent draws in, so the layout keeps the label off the
    // bar.
    stack->setContentsMargins(0, 0, 0, barHeight);
    stack->setSpacing(7);
    label->setFont(MainPageTypography::medium11());
    label->setForegroundRole(QPalette::PlaceholderText);
    keepTextOnLeadingSide(*label, Qt::AlignVCenter);
    stack->addWidget(label);
}

void VocabularyUsageMeterView::setMeter(const VocabularyUsageMeter &meter)
{
    m_meter = meter;
    label->setText(meter.label);
    // The bar is painted from m_meter, so a change of fraction or warning alone needs this request
    // to show.
    update();
}

void VocabularyUsageMeterView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, height() - barHeight, width(), barHeight);
    QColor trackColour = palette().color(QPalette::WindowText);
    trackColour.setAlphaF(0.08f);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    if (m_meter.fraction <= 0)
        return;
    QRectF fill = track;
    fill.setWidth(track.width() * m_meter.fraction);
    // Right-to-left fills grow from the right: at width 200 and fraction 0.25, the fill moves from
    // 0–50 to 150–200.
    if (layoutDirection() == Qt::RightToLeft)
        fill.moveRight(track.right());
    painter.setBrush(m_meter.isWarning ? mainPageWarningColor() : brandBlue());
    painter.drawRoundedRect(fill, barHeight / 2.0, barHeight / 2.0);
}

} // namespace Quillo
