/*
 * Shows a long text in a read-only, scrolling box of fixed height and turns clicks on its links
 * into a signal. The press remembers the link under the pointer, and the release compares it with
 * the link found there then, so dragging off a link or onto another reports nothing.
 */
#include "Ask/AskPanel/SafeMarkdownLongTextView.h"

#include "Ask/AskPanel/SafeMarkdownRuns.h"

#include <QMouseEvent>
#include <QTextCursor>

#include <utility>

namespace Quillo {

namespace {

constexpr int linesPerBlock = 64;

} // namespace

SafeMarkdownLongTextView::SafeMarkdownLongTextView(
    const SafeMarkdownText &text, const QFont &font, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(font);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFixedHeight(boxHeight);
    QTextCursor cursor(document());
    insertSafeMarkdownRuns(cursor, text, font, palette(), linesPerBlock);
}

void SafeMarkdownLongTextView::mousePressEvent(QMouseEvent *event)
{
    pressedLink
        = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QPlainTextEdit::mousePressEvent(event);
}

void SafeMarkdownLongTextView::mouseMoveEvent(QMouseEvent *event)
{
    viewport()->setCursor(
        anchorAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QPlainTextEdit::mouseMoveEvent(event);
}

void SafeMarkdownLongTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    // Taken after the base class has settled the selection, and emptied whatever the outcome, so
    // that no later release can report an old press.
    const QString link = std::exchange(pressedLink, {});
    // A press that selected text is no click on the link.
    if (event->button() == Qt::LeftButton && !link.isEmpty()
        && anchorAt(event->position().toPoint()) == link && !textCursor().hasSelection())
        Q_EMIT linkClicked(QUrl(link, QUrl::StrictMode));
}

} // namespace Quillo
