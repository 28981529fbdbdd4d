#pragma once

#include "Panels/PanelVisibility.h"
#include "Panels/VoiceBarState.h"

#include <QObject>
#include <QPoint>

#include <functional>

class QScreen;

namespace Quillo {

class AppModel;
class Clock;
class FloatingPanel;
class PanelDesktop;
class VoiceBarView;

// The voice bar's one panel, at the bottom centre of the display under the pointer, sized to what
// it shows as the model changes, and placed so again when a display changes its size or goes
// away while the bar shows (no window manager keeps the bar on the screen). The model asks for it by voiceBarVisibilityRequested; it
// fades in over 0.16 s and out over 0.14 s. Every show and hide raises the visibility generation,
// and a fade-out removes the panel only while its generation is current, so a bar shown again
// during a fade-out stays up.
class VoiceBarWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds fadeInDuration {160};
    static constexpr std::chrono::milliseconds fadeOutDuration {140};

    VoiceBarWindowController(
        AppModel &model, PanelDesktop &desktop, Clock &clock, QObject *parent = nullptr);
    ~VoiceBarWindowController() override;

    void showVoiceBar();
    void hideVoiceBar();

    qint64 visibilityGeneration() const { return visibility.generation(); }
    FloatingPanel &panel() const { return *voiceBar; }
    VoiceBarView &view() const { return *content; }

    // The pointer in global coordinates; the mouse cursor's position by default.
    std::function<QPoint()> pointerLocation;

private:
    void presentModelState();
    // Follows the size of `screen` and of its usable area.
    void followScreen(QScreen *screen);
    // Places a shown bar again on the display under the pointer.
    void placeAgain();
    void applySize(const VoiceBarState &state);

    AppModel &model;
    FloatingPanel *voiceBar;
    VoiceBarView *content;
    PanelVisibility visibility;
    // The state the panel's size was last computed from.
    VoiceBarState sized;
};

} // namespace Quillo
