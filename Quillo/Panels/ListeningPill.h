#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace Quillo {

class AudioWaveform;
class FrameTicker;
class VoiceBarCircleButton;

// The voice bar while the user speaks: a capsule, 116 × 34 (178 × 34 with a translation target),
// centred in the widget, holding the cancel button, the level waveform, the target ("→ DE") and
// the finish button.
class ListeningPill : public QWidget
{
    Q_OBJECT

public:
    explicit ListeningPill(const FrameTicker &ticker, QWidget *parent = nullptr);

    void setLevel(double level);
    void setTarget(std::optional<TranslationTargetLanguage> target);
    // Re-reads the help texts in the interface language in force.
    void relocalize();
    QSizeF shapeSize() const;

Q_SIGNALS:
    void cancelRequested();
    void finishRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRow();

    QWidget *row;
    VoiceBarCircleButton *cancelButton;
    AudioWaveform *waveform;
    QLabel *targetLabel;
    VoiceBarCircleButton *finishButton;
    std::optional<TranslationTargetLanguage> target;
};

} // namespace Quillo
