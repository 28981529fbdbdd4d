#pragma once

#include "Panels/VoiceBarState.h"

#include <QWidget>

namespace Quillo {

class AskBar;
class Clock;
class FrameTicker;
class ListeningPill;
class MicrophoneSourcePill;
class ProcessingPill;

// The content of the voice bar: one presentation of the model's state at a time (an
// audio-device notice, the Ask bar of a running Ask session, or the phase: a status word, the
// listening pill, a check mark or the failure message), standing on the bottom edge, with the
// microphone in use above it while the user speaks. Never shows the live transcript. Runs its
// animation only while it is visible and shows a processing pill or the waveform.
class VoiceBarView : public QWidget
{
    Q_OBJECT

public:
    explicit VoiceBarView(Clock &clock, QWidget *parent = nullptr);

    void setState(const VoiceBarState &state);
    // The microphone level the listening pill's waveform follows, 0 to 1.
    void setLevel(double level);
    const VoiceBarState &state() const { return current; }
    // The state's panel size, wider where the processing pill's text needs a wider pill.
    QSize panelSize() const;
    bool isAnimating() const;

Q_SIGNALS:
    void cancelRequested();
    void finishRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void relocalize();
    // Names the bar after what it paints itself.
    void nameWhatIsPainted();
    void placeChildren();
    void updateAnimation();
    QRectF contentRect() const;
    void paintAudioDeviceNotice(QPainter &painter, const QString &notice) const;
    void paintFailure(QPainter &painter, const QString &message) const;
    void paintInsertedBadge(QPainter &painter) const;

    FrameTicker *ticker;
    MicrophoneSourcePill *microphoneSource;
    ListeningPill *listening;
    ProcessingPill *processing;
    AskBar *askBar;
    VoiceBarState current;
    // How much wider than usual the processing pill is for its text.
    int processingWidening = 0;
};

} // namespace Quillo
