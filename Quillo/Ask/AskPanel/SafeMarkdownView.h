#pragma once

#include "Ask/SafeMarkdownDocument.h"

#include <QWidget>

namespace Quillo {

class URLOpening;

// Draws a safe Markdown document block by block: headings, paragraphs, lists with their
// markers, quotes with a bar, code with a copy button, tables in a grid that scrolls sideways,
// rules and source text shown verbatim. A clicked link is tested against the safe-link rule again
// and only then handed to `opener`. Keeps no state of its own; its host scrolls it.
class SafeMarkdownView final : public QWidget
{
    Q_OBJECT

public:
    SafeMarkdownView(
        const SafeMarkdownDocument &document, URLOpening &opener, QWidget *parent = nullptr);

    static constexpr qsizetype longTextLength = 4000;

    // 27 − 2 × level pixels, bold.
    static QFont headingFont(int level);
    static QFont monospacedFont(int pixelSize);

Q_SIGNALS:
    // A code block's copy button, with the code exactly as written.
    void copyCodeRequested(const QString &code);

private:
    QWidget *blockView(const SafeMarkdownDocument::Block &block);
    QWidget *blockStack(const std::vector<SafeMarkdownDocument::Block> &blocks);
    // A text with its formats and links: of up to longTextLength characters at its full height,
    // a longer one in a box of its own that scrolls (SafeMarkdownLongTextView), so that its lines
    // are laid out as they come into view.
    QWidget *textView(const SafeMarkdownText &text, const QFont &font, bool wraps);
    QWidget *itemView(const SafeMarkdownDocument::Block &block);
    QWidget *quoteView(const SafeMarkdownDocument::Block &block);
    QWidget *codeView(const SafeMarkdownDocument::Block &block);
    QWidget *tableView(const SafeMarkdownDocument::Block &block);
    void openLink(const QUrl &url);

    URLOpening &opener;
};

} // namespace Quillo
