#pragma once

#include "Panels/VoiceBarState.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Quillo {

class FrameTicker;
class ListeningPill;
class ProcessingPill;
class VoiceBarCircleButton;

// The voice bar of a running Ask session: a status row over the line of the captured selection,
// on a black rounded rectangle (radius 20, no outline, no shadow) that fits them, centred in the
// widget. Listening, the row holds "Ask" beside the listening pill; connecting, the status word
// in a processing pill beside a cancel button; finishing, the status word alone, without the
// selection line. Its texts follow the interface language.
class AskBar final : public QWidget
{
    Q_OBJECT

public:
    explicit AskBar(const FrameTicker &ticker, QWidget *parent = nullptr);

    void setState(const VoiceBarState &state);
    void setLevel(double level);
    // Whether it shows a pill that moves on the ticker: the processing pill's band or the
    // listening pill's waveform.
    bool showsAnimation() const;

Q_SIGNALS:
    void cancelRequested();
    void finishRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relocalize();
    void placeSurface();

    QWidget *surface;
    QLabel *title;
    ListeningPill *listening;
    ProcessingPill *processing;
    VoiceBarCircleButton *cancelButton;
    QLabel *selection;
    QHBoxLayout *statusRow;
    VoiceBarState current;
};

} // namespace Quillo
