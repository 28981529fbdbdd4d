#pragma once

#include "Ask/SafeMarkdownText.h"

#include <QTextBrowser>

#include <optional>
#include <utility>

namespace Quillo {

// One text of an Ask answer, selectable and read-only, built run by run with character formats
// (never from HTML or Markdown): emphasis, strong emphasis, inline code on its faint background,
// and links, which it only reports. It loads no resource, and grows to the height of its text.
class SafeMarkdownTextView final : public QTextBrowser
{
    Q_OBJECT

public:
    enum class Wrapping { wrap, singleLine };

    SafeMarkdownTextView(const SafeMarkdownText &text, const QFont &font, Wrapping wrapping,
        QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Nothing is ever fetched for an answer: no image, no style sheet.
    QVariant loadResource(int type, const QUrl &name) override;

Q_SIGNALS:
    void linkClicked(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int frameExtent() const;

    // The text's size unwrapped, and its height at the width asked last: measured once each, on a
    // copy of the document, since the layout asks again and again.
    mutable std::optional<QSize> measuredSizeHint;
    mutable std::optional<std::pair<int, int>> measuredHeightForWidth;
};

} // namespace Quillo
