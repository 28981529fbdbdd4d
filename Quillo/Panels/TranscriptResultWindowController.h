#pragma once

#include "Dictation/TranscriptResultPresentation.h"
#include "Panels/PanelVisibility.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

namespace Quillo {

class Clock;
class FloatingPanel;
class PanelDesktop;
class TranscriptResultView;

// The copy panel: a result that was not typed into the other application, in the middle of the
// display under the pointer, with a fresh view for every result. It fades in over 0.16 s and out
// over 0.12 s, then drops its view. Every show and hide raises the visibility generation; the
// view's copy and close act only while the showing they were made for is current, so a copy
// during the fade-out writes nothing and reports failure.
class TranscriptResultWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr int minimumHeight = 122;
    static constexpr std::chrono::milliseconds fadeInDuration {160};
    static constexpr std::chrono::milliseconds fadeOutDuration {120};

    // `writeText` puts a plain text on the clipboard and says whether that worked.
    TranscriptResultWindowController(PanelDesktop &desktop, Clock &clock,
        std::function<bool(const QString &text)> writeText, QObject *parent = nullptr);
    ~TranscriptResultWindowController() override;

    void showResultPanel(const TranscriptResultPresentation &presentation);
    void hideResultPanel();
    // What became of the history entry of the session `sessionID`: the shown result of that
    // session, while its entry was still being saved, says so. The panel follows every change of
    // its view's content (this answer, a language, a copy) with its height and shape, centred as
    // it was placed.
    void settleHistorySave(const QUuid &sessionID, HistorySaveResult saved);

    qint64 visibilityGeneration() const { return visibility.generation(); }
    FloatingPanel &panel() const { return *resultPanel; }
    // The view of the current showing; none once a hide has completed.
    TranscriptResultView *view() const;

    // The pointer in global coordinates; the mouse cursor's position by default.
    std::function<QPoint()> pointerLocation;

private:
    void setContent(TranscriptResultView *view);
    void fitPanel();

    std::function<bool(const QString &)> writeText;
    FloatingPanel *resultPanel;
    QPointer<TranscriptResultView> content;
    PanelVisibility visibility;
    // The pointer the panel was placed by, and the origin that gave, while the user has not
    // dragged it elsewhere.
    QPoint placementPointer;
    QPoint placedOrigin;
};

} // namespace Quillo
