#pragma once

#include "Ask/SafeMarkdownText.h"

#include <QTextBrowser>

#include <QList>

#include <optional>
#include <utility>

namespace Quillo {

// Text of an Ask answer, selectable and read-only, built run by run with character formats
// (never from HTML or Markdown): emphasis, strong emphasis, inline code on its faint background,
// and links, which it only reports. It loads no resource, and grows to the height of its text.
// A view with links is a Tab stop: Tab and Shift+Tab select its links in turn, each brought into
// the view of the scroll area around it, and Return reports the selected one.
// Its size is measured on its own document, which is laid out once for each width it is given.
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
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Lays the document out at `width` unless it is laid out at it already.
    void wrapAt(int width);
    int documentHeight() const;
    // Selects the next link after the cursor or the one before it; false when there is none.
    bool selectLink(bool next);

    // The width the document is wrapped at; a widget's resize leaves it alone.
    std::optional<int> wrappedWidth;
    // The heights it had at the last widths it was wrapped at, latest first: a layout asks for
    // more than one width at a time, and the text is laid out once for each.
    QList<std::pair<int, int>> heights;
};

} // namespace Quillo
