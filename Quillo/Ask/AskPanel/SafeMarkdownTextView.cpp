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
        // Wrapped at the width its layout measured it for, not laid out again at each resize.
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    setSizePolicy(wrapping == Wrapping::singleLine ? QSizePolicy::Fixed : QSizePolicy::Expanding,
        QSizePolicy::Minimum);
    connect(this, &QTextBrowser::anchorClicked, this, &SafeMarkdownTextView::linkClicked);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        heights.clear();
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

void SafeMarkdownTextView::wrapAt(int width)
{
    width = std::max(width - 2 * frameWidth(), 1);
    if (wrappedWidth == width)
        return;
    wrappedWidth = width;
    setLineWrapColumnOrWidth(width);
}

int SafeMarkdownTextView::documentHeight() const
{
    return int(std::ceil(document()->size().height())) + 2 * frameWidth();
}

int SafeMarkdownTextView::heightForWidth(int width) const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return sizeHint().height();
    for (const auto &[measured, height] : heights) {
        if (measured == width)
            return height;
    }
    // Before it shows, its host measures it at widths it will not have (that of its size hint):
    // it is told its height from the length of its text, and laid out at the width it is shown at.
    if (!isVisible()) {
        const QFontMetrics metrics(font());
        const qsizetype characters = document()->characterCount();
        const qsizetype lines = document()->blockCount()
            + characters * metrics.averageCharWidth() / std::max(width - 2 * frameWidth(), 1);
        return int(std::min<qsizetype>(lines * metrics.lineSpacing(), QWIDGETSIZE_MAX));
    }
    // The layout asks for the width the view is about to have: the document is laid out at it,
    // and a resize to it finds it laid out.
    auto *self = const_cast<SafeMarkdownTextView *>(this);
    self->wrapAt(width);
    const int height = documentHeight();
    self->heights.prepend({width, height});
    if (self->heights.size() > 4)
        self->heights.removeLast();
    return height;
}

QSize SafeMarkdownTextView::sizeHint() const
{
    if (lineWrapMode() == QTextEdit::NoWrap)
        return {int(std::ceil(document()->idealWidth())) + 2 * frameWidth(), documentHeight()};
    // As wide as it is wrapped at, so that its host's size hint asks for its height at that
    // width, which is laid out already; a line's height until a layout gives it a width.
    return {wrappedWidth.value_or(0), wrappedWidth ? documentHeight() : fontMetrics().height()};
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

void SafeMarkdownTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    if (lineWrapMode() != QTextEdit::NoWrap) {
        // Shown at its own width, whichever width it was measured at last.
        wrapAt(width());
        const int wanted = heightForWidth(width());
        if (wanted != height()) {
            setMinimumHeight(wanted);
            setMaximumHeight(wanted);
        }
    }
}

} // namespace Quillo
