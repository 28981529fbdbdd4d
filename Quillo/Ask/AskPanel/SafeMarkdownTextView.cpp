#include "Ask/AskPanel/SafeMarkdownTextView.h"

#include "Ask/AskPanel/SafeMarkdownRuns.h"
#include "Views/PageBlocks/FocusedControlInView.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace Quillo {

namespace {

bool hasLink(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isAnchor())
                return true;
        }
    }
    return false;
}

} // namespace

SafeMarkdownTextView::SafeMarkdownTextView(const QFont &font, Wrapping wrapping, QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(font);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(font);
    if (wrapping == Wrapping::singleLine) {
        setLineWrapMode(QTextEdit::NoWrap);
    } else {
        // Laid out by the view itself, at the width it is shown at; not at all until it knows
        // that width (a null page lays nothing out), so that the text written into it is not
        // laid out at a width of nothing, a character a line.
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setPageSize(QSizeF(0, 0));
    }
    setSizePolicy(wrapping == Wrapping::singleLine ? QSizePolicy::Fixed : QSizePolicy::Expanding,
        QSizePolicy::Minimum);
    connect(this, &QTextBrowser::anchorClicked, this, &SafeMarkdownTextView::linkClicked);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        heights.clear();
        measuring.reset();
        setFocusPolicy(hasLink(*document()) ? Qt::StrongFocus : Qt::ClickFocus);
    });
    // It is as tall as its text, and nothing of it scrolls inside it, even while its document's
    // layout is catching up with a new width.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (maximum != 0 && lineWrapMode() != QTextEdit::NoWrap)
            verticalScrollBar()->setRange(0, 0);
    });
}

SafeMarkdownTextView::SafeMarkdownTextView(
    const SafeMarkdownText &text, const QFont &font, Wrapping wrapping, QWidget *parent)
    : SafeMarkdownTextView(font, wrapping, parent)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    insertSafeMarkdownRuns(cursor, text, font, palette());
    cursor.endEditBlock();
}

int SafeMarkdownTextView::textWidth(int width) const
{
    return std::max(width - 2 * frameWidth(), 1);
}

void SafeMarkdownTextView::wrapAt(int width)
{
    if (wrappedWidth == width)
        return;
    wrappedWidth = width;
    setLineWrapColumnOrWidth(width);
}

void SafeMarkdownTextView::wrapAtOwnWidth()
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return;
    wrapAt(textWidth(width()));
    if (documentHeight() != height())
        updateGeometry();
}

int SafeMarkdownTextView::documentHeight() const
{
    return int(std::ceil(document()->size().height())) + 2 * frameWidth();
}

int SafeMarkdownTextView::measuredHeight(int width) const
{
    if (!measuring) {
        measuring.reset(document()->clone());
        // Laid out as the shown document is, besides its text.
        measuring->setDefaultTextOption(document()->defaultTextOption());
        measuring->setDefaultFont(document()->defaultFont());
        measuring->setDocumentMargin(document()->documentMargin());
    }
    measuring->setTextWidth(width);
    return int(std::ceil(measuring->size().height())) + 2 * frameWidth();
}

int SafeMarkdownTextView::heightForWidth(int width) const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return sizeHint().height();
    width = textWidth(width);
    if (wrappedWidth == width)
        return documentHeight();
    for (const auto &[measured, height] : heights) {
        if (measured == width)
            return height;
    }
    auto *self = const_cast<SafeMarkdownTextView *>(this);
    self->placed = true;
    // Before it shows, and while it is about to follow a new width of its own, its hosts measure
    // it at widths it may not have: it is told its height from the length of its text, and laid
    // out at the width it is shown at, after which its hosts ask again.
    if (!isVisible() || followQueued) {
        const QFontMetrics metrics(font());
        const qsizetype characters = document()->characterCount();
        const qsizetype lines
            = document()->blockCount() + characters * metrics.averageCharWidth() / width;
        return int(std::min<qsizetype>(lines * metrics.lineSpacing(), QWIDGETSIZE_MAX));
    }
    // Asked about the width it has, or shown before its layout gave it one: laid out at it.
    if (!wrappedWidth || width == textWidth(this->width())) {
        self->wrapAt(width);
        return documentHeight();
    }
    // Shown at another width: measured on a copy, and shown as it is until it has that width.
    const int height = measuredHeight(width);
    heights.prepend({width, height});
    if (heights.size() > 4)
        heights.removeLast();
    return height;
}

QSize SafeMarkdownTextView::sizeHint() const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return {int(std::ceil(document()->idealWidth())) + 2 * frameWidth(), documentHeight()};
    // As wide as it is wrapped at, so that its host's size hint asks for its height at that
    // width, which is laid out already; a line's height until a layout gives it a width.
    if (!wrappedWidth)
        return {0, fontMetrics().height()};
    return {*wrappedWidth + 2 * frameWidth(), documentHeight()};
}

QSize SafeMarkdownTextView::minimumSizeHint() const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return sizeHint();
    return {0, sizeHint().height()};
}

bool SafeMarkdownTextView::selectLink(bool next)
{
    // The browser's own step from link to link, which moves the focus on past the last.
    const bool selected = QTextBrowser::focusNextPrevChild(next);
    if (selected && hasFocus())
        FocusedControlInView::revealPart(*this, cursorRect().translated(viewport()->pos()));
    return selected;
}

bool SafeMarkdownTextView::focusNextPrevChild(bool next)
{
    // Shift+Tab on a link at the very start goes on: the browser would select that link again.
    if (const QTextCursor cursor = textCursor();
        !next && cursor.hasSelection() && cursor.selectionStart() == 0)
        return QTextEdit::focusNextPrevChild(false);
    return selectLink(next);
}

void SafeMarkdownTextView::focusInEvent(QFocusEvent *event)
{
    QTextBrowser::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (!forward && event->reason() != Qt::BacktabFocusReason)
        return;
    // Entered by Tab, it selects its first link; by Shift+Tab, its last.
    QTextCursor cursor(document());
    cursor.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
    setTextCursor(cursor);
    selectLink(forward);
}

QVariant SafeMarkdownTextView::loadResource(int, const QUrl &)
{
    return {};
}

void SafeMarkdownTextView::followOwnWidth()
{
    if (followQueued)
        return;
    followQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            followQueued = false;
            if (isVisible())
                wrapAtOwnWidth();
        },
        Qt::QueuedConnection);
}

void SafeMarkdownTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    // Hidden, it waits until it shows.
    if (isVisible() && placed)
        followOwnWidth();
}

void SafeMarkdownTextView::showEvent(QShowEvent *event)
{
    // Nothing of it scrolls inside it: the text editor's own step, which brings its cursor into
    // view as it first shows, would only lay its first block out at whichever width it has then.
    QAbstractScrollArea::showEvent(event);
    // Shown before its layout gave it a width, it waits for its layout's question.
    if (placed)
        followOwnWidth();
}

} // namespace Quillo
