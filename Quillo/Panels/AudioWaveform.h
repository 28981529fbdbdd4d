#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <bitset>
#include <memory>

namespace Quillo {

class FrameTicker;

// The level meter of the listening pill: 13 white bars, 2 pixels wide and 1.25 apart, whose
// heights follow the microphone level and ripple continuously, a wave travelling across the row,
// so that the meter moves also in silence. It is redrawn at each frame of its ticker while it
// shows, with the latest level, into its own rectangle of the window's backing store, which goes
// to the display at once; no widget is repainted for a frame. Each bar is drawn once per
// height (to an eighth of a pixel) and place within a pixel, and kept while the waveform shows,
// all pictures in one block of memory; a frame lays those pictures over the fill by hand, into a
// picture of its own that is copied into the backing store.
class AudioWaveform : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::array multipliers {
        0.42, 0.62, 0.8, 0.56, 0.92, 0.72, 1.0, 0.76, 0.9, 0.58, 0.78, 0.6, 0.4};
    static constexpr QSize frame {42, 26};

    // The height of bar `index` with relative height `multiplier` at `level` (0 = silence,
    // 1 = full scale) and animation time `time` (seconds): levels up to 0.12 count as 0.12, the
    // ripple moves the height between 56 % and 100 % of its level height, at most 23.
    static double barHeight(int index, double multiplier, double level, double time);

    AudioWaveform(const FrameTicker &ticker, QWidget *parent = nullptr);

    void setLevel(double level);
    QSize sizeHint() const override { return frame; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Bars are drawn to a quarter of a pixel across and an eighth of a pixel in height.
    static constexpr int offsetSteps = 4;
    static constexpr int heightSteps = 8;
    static constexpr int tallestBar = 23;
    static constexpr int barPictureCount = (tallestBar * heightSteps + 1) * offsetSteps;

    // Puts the frame of the ticker's time on screen.
    void showFrame();
    // Draws the frame of the ticker's time into `framePicture`.
    void composeFrame();
    // Copies `framePicture` into the window's backing store image `device` with this widget at
    // `windowPosition`, when the image takes its pixels as they are; false when it does not.
    bool copyFrameInto(QPaintDevice &device, QPoint windowPosition) const;
    // The picture of a bar `height` high whose left edge lies `offsetStep` quarters of a pixel
    // into the picture's first column: `barPictureSize` premultiplied ARGB pixels, row by row.
    const QRgb *barPicture(int offsetStep, double height);

    const FrameTicker &ticker;
    double level = 0;
    // The last frame, in device pixels; kept while the waveform shows.
    QImage framePicture;
    // Every bar picture, in device pixels, one after another; each is drawn when first needed.
    // A frame reads a few pages of memory, where pictures of their own would scatter its reads.
    std::unique_ptr<QRgb[]> barPictures;
    std::bitset<barPictureCount> drawnBarPictures;
    QSize barPictureSize;
    qreal barPictureRatio = 0;
};

} // namespace Quillo
