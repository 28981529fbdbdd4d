#include "Panels/AudioWaveform.h"

#include "Panels/FrameTicker.h"
#include "Panels/VoiceBarSurface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Quillo {

namespace {

constexpr double barWidth = 2;
constexpr double barSpacing = 1.25;

} // namespace

double AudioWaveform::barHeight(int index, double multiplier, double level, double time)
{
    const double gain = std::max(level, 0.12);
    const double ripple = 0.78 + 0.22 * std::sin(0.72 * index + 9 * time);
    return std::min(multiplier * gain * 19 * ripple + 4, 23.0);
}

AudioWaveform::AudioWaveform(const FrameTicker &ticker, QWidget *parent)
    : QWidget(parent), ticker(ticker)
{
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It lies inside the pill's fill and paints that fill itself, so that its frames repaint
    // only the waveform, not the pill and its shadow beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&ticker, &FrameTicker::tick, this, qOverload<>(&QWidget::update));
}

void AudioWaveform::setLevel(double newLevel)
{
    // Shown with the next frame.
    level = newLevel;
}

void AudioWaveform::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), VoiceBarSurface::fill());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double time = ticker.time();
    const double rowWidth = multipliers.size() * barWidth + (multipliers.size() - 1) * barSpacing;
    double x = (width() - rowWidth) / 2;
    for (int index = 0; index < int(multipliers.size()); ++index) {
        const double height = barHeight(index, multipliers[index], level, time);
        const QRectF bar(x, (this->height() - height) / 2, barWidth, height);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
        x += barWidth + barSpacing;
    }
}

} // namespace Quillo
