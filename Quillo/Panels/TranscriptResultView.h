#pragma once

#include "Panels/TranscriptResultContent.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace Quillo {

class PanelButton;
class QuilloTextLabel;

// The copy panel's content: a dark card 360 pixels wide that says why a result was not typed
// into the other application, shows its first two lines, and offers copy (Return), copy and
// close, and close (Escape). It never touches the clipboard or the panel itself: `onCopy` writes
// the whole text and says whether that worked, `onClose` asks for the panel to go. Its texts
// follow the interface language while it is open, keeping what was copied.
class TranscriptResultView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 360;

    TranscriptResultView(const TranscriptResultPresentation &presentation,
        std::function<bool()> onCopy, std::function<void()> onClose, QWidget *parent = nullptr);

    const TranscriptResultCopyState &copyState() const { return state; }
    const TranscriptResultContent &content() const { return shown; }
    void copyResult(bool thenClose);
    void requestClose();
    // Shows what became of the history entry of the session `sessionID`, when this is that
    // session's result and its entry was still being saved; whether it was.
    bool settleHistorySave(const QUuid &sessionID, HistorySaveResult saved);
    // The height the card needs at its width.
    int fittingHeight() const { return heightForWidth(width); }

Q_SIGNALS:
    // Its texts or rows changed (a language, a copy, the history's answer): so may the height it
    // needs.
    void contentChanged();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCloseButton();
    void remeasure();
    void relocalize();
    void showState();
    void arrangeButtons();

    TranscriptResultPresentation presentation;
    std::function<bool()> onCopy;
    std::function<void()> onClose;
    TranscriptResultContent shown;
    TranscriptResultCopyState state;

    QuilloTextLabel *title;
    QLabel *targetLabel;
    QLabel *notInsertedHeading;
    QLabel *notInsertedReason;
    class ClampedText;
    ClampedText *resultText;
    QLabel *historyNotSaved;
    QBoxLayout *buttonRow;
    PanelButton *copyButton;
    PanelButton *copyAndCloseButton;
    QLabel *copyFailed;
    QAbstractButton *closeButton;
};

} // namespace Quillo
