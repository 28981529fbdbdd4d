#pragma once

#include "Ask/SafeMarkdownText.h"

#include <QTextBrowser>

#include <QList>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <utility>

namespace Quillo {

// Text of an Ask answer, selectable and read-only, built run by run with character formats
// (never from HTML or Markdown): emphasis, strong emphasis, inline code on its faint background,
// and links, which it only reports. It loads no resource, and grows to the height of its text.
// A view with links is a Tab stop: Tab and Shift+Tab select its links in turn, each brought into
// the view of the scroll area around it, and Return reports the selected one.
// Its document is laid out at the width it is shown at, and its height follows; a layout's
// question about its height at another width is answered from a copy of the document while it
// shows, so that what it shows is never wrapped at a width it does not have, and from the length
// of its text before it shows.
class SafeMarkdownTextView final : public QTextBrowser
{
    Q_OBJECT

public:
    enum class Wrapping { wrap, singleLine };

    // Empty, for texts to be written into its document.
    SafeMarkdownTextView(const QFont &font, Wrapping wrapping, QWidget *parent = nullptr);
    SafeMarkdownTextView(const SafeMarkdownText &text, const QFont &font, Wrapping wrapping,
        QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return lineWrapMode() != QTextEdit::NoWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Nothing is ever fetched for an answer: no image, no style sheet.
    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    void linkClicked(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The width of the text in a view `width` wide.
    int textWidth(int width) const;
    // Lays the document out at the text width `width` unless it is laid out at it already.
    void wrapAt(int width);
    // Lays the document out at the width the view has, and asks its layout again for its height
    // when the text is not as tall as the view.
    void wrapAtOwnWidth();
    // Does so once the events posted before have been handled (before it is drawn): its hosts lay
    // out in turn, and the widths they give it on the way are not laid out.
    void followOwnWidth();
    int documentHeight() const;
    // The height of the text laid out at the text width `width`, on a copy of the document.
    int measuredHeight(int width) const;
    // Selects the next link after the cursor or the one before it; false when there is none.
    bool selectLink(bool next);

    // Whether a layout has asked for its height, and so gives it its width.
    bool placed = false;
    bool followQueued = false;
    // The text width the document is laid out at.
    std::optional<int> wrappedWidth;
    // The heights of the view at the last text widths it was measured at, latest first: a layout
    // asks for more than one width at a time, and the text is laid out once for each.
    mutable QList<std::pair<int, int>> heights;
    // The copy of the document that widths other than the shown one are measured on.
    mutable std::unique_ptr<QTextDocument> measuring;
};

} // namespace Quillo
