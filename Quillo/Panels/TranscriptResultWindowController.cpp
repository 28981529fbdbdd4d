/*
 * Shows each result in one long-lived floating panel whose view is replaced for every showing. A
 * showing takes a new generation number, binds it into the view's copy and close callbacks, and
 * only then sizes, places and fades in the panel. When the view reports changed content, the panel
 * is refitted around it. Hiding fades the panel out first and drops the view at the end.
 */
#include "Panels/TranscriptResultWindowController.h"

#include "Panels/FloatingPanel.h"
#include "Panels/PanelPlacement.h"
#include "Panels/TranscriptResultView.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QCursor>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

// The panel is created without a parent, so this object owns it. It must be initialised before
// `visibility`, which takes a reference to it, so the order of the two members in the class
// matters.
TranscriptResultWindowController::TranscriptResultWindowController(PanelDesktop &desktop,
    Clock &clock, std::function<bool(const QString &text)> writeText, QObject *parent)
    : QObject(parent)
    , pointerLocation([] { return QCursor::pos(); })
    , writeText(std::move(writeText))
    , resultPanel(new FloatingPanel(desktop, FloatingPanel::Focus::whenClicked))
    , visibility(*resultPanel, clock)
{
    resultPanel->setObjectName(u"transcript-result"_s);
    resultPanel->setWindowTitle(u"Quillo"_s);
    resultPanel->setMovableByBackground(true);
    resultPanel->setFixedSize(TranscriptResultView::width, minimumHeight);
    auto *layout = new QVBoxLayout(resultPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    new AppFocusScope(resultPanel);
}

TranscriptResultWindowController::~TranscriptResultWindowController()
{
    delete resultPanel;
}

TranscriptResultView *TranscriptResultWindowController::view() const
{
    return content;
}

void TranscriptResultWindowController::showResultPanel(
    const TranscriptResultPresentation &presentation)
{
    // Taken before the callbacks are built, since they capture this number and do nothing once a
    // later show or hide has raised it.
    const qint64 showing = visibility.beginShowing();
    const QPointer self(this);
    // A copy, because the callbacks outlive this call and `presentation` is only a reference.
    const QString text = presentation.result.text;
    auto onCopy = [self, showing, text] {
        if (!self || self->visibilityGeneration() != showing)
            return false;
        return self->writeText(text);
    };
    auto onClose = [self, showing] {
        if (self && self->visibilityGeneration() == showing)
            self->hideResultPanel();
    };
    setContent(new TranscriptResultView(presentation, std::move(onCopy), std::move(onClose)));
    // Kept so that a later refit centres on the same display even if the pointer has moved to
    // another.
    placementPointer = pointerLocation();
    resultPanel->setFixedSize(
        TranscriptResultView::width, std::max(content->fittingHeight(), minimumHeight));
    resultPanel->moveOntoScreenUnder(placementPointer, &PanelPlacement::centre);
    // Read back after the move, so fitPanel() can tell a drag by the user from the panel's own
    // placement.
    placedOrigin = resultPanel->pos();
    visibility.fadeIn(fadeInDuration);
}

void TranscriptResultWindowController::settleHistorySave(
    const QUuid &sessionID, HistorySaveResult saved)
{
    if (content)
        content->settleHistorySave(sessionID, saved);
}

// The panel shown takes the height its view needs now, where the same view shown afresh would
// stand, and is cut to its new shape.
void TranscriptResultWindowController::fitPanel()
{
    const QSize size(TranscriptResultView::width, std::max(content->fittingHeight(), minimumHeight));
    if (!resultPanel->isVisible() || size == resultPanel->size())
        return;
    // Taken before the resize, which keeps the top left corner and would shift the centre.
    const QPoint centre = resultPanel->geometry().center();
    const bool moved = resultPanel->pos() != placedOrigin;
    resultPanel->setFixedSize(size);
    // A dragged panel grows around its own centre and `placedOrigin` stays untouched, so it still
    // counts as dragged at the next refit.
    if (moved) {
        resultPanel->move(centre - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resultPanel->moveOntoScreenUnder(placementPointer, &PanelPlacement::centre);
        placedOrigin = resultPanel->pos();
    }
    resultPanel->refreshShape();
}

void TranscriptResultWindowController::hideResultPanel()
{
    // The view stays until the fade-out has ended, so the panel does not turn empty while it is
    // still visible.
    visibility.hide(fadeOutDuration, [this] { setContent(nullptr); });
}

void TranscriptResultWindowController::setContent(TranscriptResultView *view)
{
    // The old view may be the one whose button is hiding the panel right now.
    if (content) {
        resultPanel->layout()->removeWidget(content);
        retireWidget(*content);
    }
    content = view;
    if (view) {
        resultPanel->layout()->addWidget(view);
        connect(view, &TranscriptResultView::contentChanged, this,
            &TranscriptResultWindowController::fitPanel);
    }
}

} // namespace Quillo
