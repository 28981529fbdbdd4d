#include "Ask/AskPanel/SafeMarkdownTextView.h"

#include "Ask/AskPanel/SafeMarkdownRuns.h"

#include <QPalette>
#include <QScopedPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace Quillo {

SafeMarkdownTextView::SafeMarkdownTextView(
    const SafeMarkdownText &text, const QFont &font, Wrapping wrapping, QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(font);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    if (wrapping == Wrapping::singleLine)
        setLineWrapMode(QTextEdit::NoWrap);
    else
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    QTextCursor cursor(document());
    insertSafeMarkdownRuns(cursor, text, font, palette());
    setSizePolicy(wrapping == Wrapping::singleLine ? QSizePolicy::Fixed : QSizePolicy::Expanding,
        QSizePolicy::Minimum);
    connect(this, &QTextBrowser::anchorClicked, this, &SafeMarkdownTextView::linkClicked);
}

int SafeMarkdownTextView::frameExtent() const
{
    return 2 * frameWidth();
}

int SafeMarkdownTextView::heightForWidth(int width) const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return sizeHint().height();
    if (!measuredHeightForWidth || measuredHeightForWidth->first != width) {
        QScopedPointer<QTextDocument> measured(document()->clone());
        measured->setTextWidth(std::max(width - frameExtent(), 1));
        measuredHeightForWidth.emplace(
            width, int(std::ceil(measured->size().height())) + frameExtent());
    }
    return measuredHeightForWidth->second;
}

QSize SafeMarkdownTextView::sizeHint() const
{
    if (!measuredSizeHint) {
        QScopedPointer<QTextDocument> measured(document()->clone());
        measured->setTextWidth(-1);
        const int idealWidth = int(std::ceil(measured->idealWidth())) + frameExtent();
        measuredSizeHint.emplace(
            idealWidth, int(std::ceil(measured->size().height())) + frameExtent());
    }
    return *measuredSizeHint;
}

QSize SafeMarkdownTextView::minimumSizeHint() const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return sizeHint();
    return {0, heightForWidth(width())};
}

QVariant SafeMarkdownTextView::loadResource(int, const QUrl &)
{
    return {};
}

void SafeMarkdownTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (lineWrapMode() != QTextEdit::NoWrap) {
        const int wanted = heightForWidth(width());
        if (wanted != height()) {
            setMinimumHeight(wanted);
            setMaximumHeight(wanted);
        }
    }
}

} // namespace Quillo
