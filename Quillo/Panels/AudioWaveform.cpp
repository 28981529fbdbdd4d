#include "Panels/AudioWaveform.h"

#include "Panels/FrameTicker.h"
#include "Panels/VoiceBarSurface.h"

#include <QBackingStore>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Quillo {

namespace {

constexpr double barWidth = 2;
constexpr double barSpacing = 1.25;
// A bar's picture is as wide as the bar and its left edge's greatest offset into its first column.
constexpr int barPictureWidth = 3;

// Lays `picture`, `size` pixels row by row, over `image` at `origin`, both premultiplied ARGB32
// in device pixels: a painter's source-over, to rounding, without a painter's set-up for a few
// hundred pixels. Most of a bar's pixels are clear or opaque, which take no arithmetic.
void layOver(QImage &image, QPoint origin, const QRgb *picture, QSize size)
{
    const QRect area = QRect(origin, size).intersected(image.rect());
    const qsizetype imageStride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *const pixels = reinterpret_cast<QRgb *>(image.bits());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *const from = picture + qsizetype(y - origin.y()) * size.width();
        QRgb *const to = pixels + y * imageStride;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb top = from[x - origin.x()];
            const uint alpha = uint(qAlpha(top));
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                to[x] = top;
                continue;
            }
            const uint kept = 255 - alpha;
            const QRgb below = to[x];
            const auto channel = [kept](int over, int under) {
                return over + int((uint(under) * kept + 127) / 255);
            };
            to[x] = qRgba(channel(qRed(top), qRed(below)), channel(qGreen(top), qGreen(below)),
                channel(qBlue(top), qBlue(below)), channel(qAlpha(top), qAlpha(below)));
        }
    }
}

} // namespace

double AudioWaveform::barHeight(int index, double multiplier, double level, double time)
{
    const double gain = std::max(level, 0.12);
    // The ripple's phase is taken to one turn before the sine: at a date's billions of radians the
    // sine would reduce it by its slow exact path at every bar of every frame.
    const double phase = std::fmod(9 * time, 2 * std::numbers::pi);
    const double ripple = 0.78 + 0.22 * std::sin(0.72 * index + phase);
    return std::min(multiplier * gain * 19 * ripple + 4, double(tallestBar));
}

AudioWaveform::AudioWaveform(const FrameTicker &ticker, QWidget *parent)
    : QWidget(parent), ticker(ticker)
{
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It lies inside the pill's fill and paints that fill itself, so that its frames repaint
    // only the waveform, not the pill and its shadow beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&ticker, &FrameTicker::tick, this, &AudioWaveform::showFrame);
}

void AudioWaveform::setLevel(double newLevel)
{
    // Shown with the next frame.
    level = newLevel;
}

void AudioWaveform::showFrame()
{
    // A frame is drawn straight into the window's backing store and sent to the display at once.
    // The toolkit's paint cycle would first wait for the display to confirm that it has read the
    // last frame's pixels of this rectangle: a round trip and two more wake-ups every frame, for
    // pixels the display read when they were sent, a frame ago. The backing store keeps the
    // frame, so a later paint or exposure of the window shows it too. Until the window is on
    // screen with its backing store made, frames go through that cycle. A waveform that shows
    // whole is copied into the store's image row by row; one partly covered is painted through
    // its visible region.
    if (!isVisible())
        return;
    const QRegion shown = visibleRegion();
    if (shown.isEmpty())
        return;
    QWidget *const window = this->window();
    QBackingStore *const store = backingStore();
    QWindow *const handle = window->windowHandle();
    const QRect area(mapTo(window, QPoint()), size());
    QPaintDevice *const device
        = store && handle && handle->isExposed() && QRect(QPoint(), store->size()).contains(area)
        ? store->paintDevice()
        : nullptr;
    if (!device) {
        // Painted within the tick: a posted update request would cost the event loop another
        // turn for every frame.
        repaint();
        return;
    }
    composeFrame();
    if (shown != QRegion(rect()) || !copyFrameInto(*device, area.topLeft())) {
        QPainter painter(device);
        painter.translate(area.topLeft());
        painter.setClipRegion(shown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(), framePicture);
    }
    store->flush(shown.translated(area.topLeft()), handle);
}

void AudioWaveform::paintEvent(QPaintEvent *)
{
    composeFrame();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(), framePicture);
}

void AudioWaveform::composeFrame()
{
    const qreal ratio = devicePixelRatioF();
    if (barPictureRatio != ratio) {
        barPictures.reset();
        barPictureRatio = ratio;
    }
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (framePicture.size() != pixels || framePicture.devicePixelRatio() != ratio) {
        framePicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        framePicture.setDevicePixelRatio(ratio);
    }
    framePicture.fill(VoiceBarSurface::fill());
    const double time = ticker.time();
    const double rowWidth = multipliers.size() * barWidth + (multipliers.size() - 1) * barSpacing;
    double x = (width() - rowWidth) / 2;
    for (int index = 0; index < int(multipliers.size()); ++index) {
        const double height = barHeight(index, multipliers[index], level, time);
        const double left = std::round(x * offsetSteps) / offsetSteps;
        const double column = std::floor(left);
        const QRgb *const picture = barPicture(int((left - column) * offsetSteps), height);
        layOver(framePicture, QPoint(int(std::lround(column * ratio)), 0), picture, barPictureSize);
        x += barWidth + barSpacing;
    }
}

bool AudioWaveform::copyFrameInto(QPaintDevice &device, QPoint windowPosition) const
{
    if (device.devType() != QInternal::Image)
        return false;
    auto &image = static_cast<QImage &>(device);
    const QPointF position = QPointF(windowPosition) * framePicture.devicePixelRatio();
    const QPoint origin = position.toPoint();
    if (image.format() != framePicture.format()
        || image.devicePixelRatio() != framePicture.devicePixelRatio()
        || QPointF(origin) != position
        || !image.rect().contains(QRect(origin, framePicture.size())))
        return false;
    const auto rowBytes = std::size_t(framePicture.width()) * sizeof(QRgb);
    for (int y = 0; y < framePicture.height(); ++y) {
        std::memcpy(image.scanLine(origin.y() + y) + std::size_t(origin.x()) * sizeof(QRgb),
            framePicture.constScanLine(y), rowBytes);
    }
    return true;
}

void AudioWaveform::hideEvent(QHideEvent *)
{
    barPictures.reset();
    framePicture = QImage();
}

const QRgb *AudioWaveform::barPicture(int offsetStep, double height)
{
    if (!barPictures) {
        barPictureSize = QSize(barPictureWidth, this->height()) * barPictureRatio;
        // Left uninitialised: the pages of pictures never drawn are never touched.
        barPictures.reset(new QRgb[std::size_t(barPictureCount)
            * std::size_t(barPictureSize.width()) * std::size_t(barPictureSize.height())]);
        drawnBarPictures.reset();
    }
    const int steps
        = std::clamp(int(std::lround(height * heightSteps)), 0, tallestBar * heightSteps);
    const int index = steps * offsetSteps + offsetStep;
    QRgb *const picture
        = barPictures.get() + qsizetype(index) * barPictureSize.width() * barPictureSize.height();
    if (drawnBarPictures.test(std::size_t(index)))
        return picture;
    drawnBarPictures.set(std::size_t(index));
    QImage image(reinterpret_cast<uchar *>(picture), barPictureSize.width(),
        barPictureSize.height(), barPictureSize.width() * qsizetype(sizeof(QRgb)),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(barPictureRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double drawnHeight = double(steps) / heightSteps;
    const QRectF bar(double(offsetStep) / offsetSteps, (this->height() - drawnHeight) / 2, barWidth,
        drawnHeight);
    painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    return picture;
}

} // namespace Quillo
