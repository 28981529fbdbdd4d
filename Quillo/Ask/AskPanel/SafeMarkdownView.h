#pragma once

#include "Ask/SafeMarkdownDocument.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QGridLayout;

namespace Quillo {

class SafeMarkdownTextView;
class URLOpening;

// Draws a safe Markdown document block by block: headings, paragraphs, lists with their
// markers, quotes with a bar, code with a copy button, tables in a grid that scrolls sideways,
// rules and source text shown verbatim. Neighbouring paragraphs and source texts share one text
// view, up to flowLength characters. What it makes is bounded, whatever the answer: a table whose
// cells would take the widgets past widgetBudget shows its rows as text, its cells set apart by
// tabs at its columns' places, and once the view holds widgetBudget widgets, every block after
// is shown as its plain text in shared text views. The views are made in document order, a slice
// of bounded cost at a time: the first as the view is made, the others in later turns of the
// event loop, so that no answer keeps the interface from its events for long. Its links and copy
// buttons follow one another in the Tab order as they are read, from where the view stands in it,
// whenever they are made, and so do the areas that scroll code and tables sideways. A clicked
// link is tested against the safe-link rule again and only then handed to `opener`. Its host
// scrolls it.
class SafeMarkdownView final : public QWidget
{
    Q_OBJECT

public:
    SafeMarkdownView(SafeMarkdownDocument document, URLOpening &opener, QWidget *parent = nullptr);
    ~SafeMarkdownView() override;

    // The characters of neighbouring paragraphs and source texts that one text view holds at
    // most; a longer single text has a view of its own.
    static constexpr qsizetype flowLength = 1000;
    // Of more blocks than these side by side, every chunkBlocks have a stack of their own, so that
    // a stack whose slice is made lays out again with its few neighbours, not with all of them.
    static constexpr int chunkBlocks = 16;
    // The widgets beyond which no table is made cell by cell and no block has views of its own.
    static constexpr qsizetype widgetBudget = 3000;

    // 27 − 2 × level pixels, bold.
    static QFont headingFont(int level);
    static QFont monospacedFont(int pixelSize);

    // Every block of the document has its view.
    bool isComplete() const { return pending.empty(); }

Q_SIGNALS:
    // A code block's copy button, with the code exactly as written.
    void copyCodeRequested(const QString &code);
    // The last slice of views is made.
    void completed();

private:
    // Blocks still to be made into `into`, or the cells of a table still to be made into its
    // grid, or its rows into the stack of its rows as text.
    struct Pending
    {
        // Of more than chunkBlocks blocks, `into` is the stack of the latest chunkBlocks, which
        // `outer` holds.
        QBoxLayout *outer = nullptr;
        QBoxLayout *into = nullptr;
        int inChunk = 0;
        const std::vector<SafeMarkdownDocument::Block> *blocks = nullptr;
        std::size_t next = 0;
        const SafeMarkdownDocument::Block *table = nullptr;
        QGridLayout *grid = nullptr;
        QBoxLayout *rows = nullptr;
        // Where each column of the rows as text starts after the first, or, when none is given,
        // how wide every column is.
        QList<qreal> columnStarts;
        qreal columnWidth = 0;
        qsizetype row = 0;
        qsizetype column = 0;
    };

    void makeSlice();
    // The stack the next view of pending[at] goes into.
    QBoxLayout *nextInto(std::size_t at);
    // Makes the next view of pending[at]; returns its cost.
    qsizetype makeNext(std::size_t at);
    qsizetype makeNextCell(std::size_t at);
    // The next rows of a table as text, up to flowLength characters (at least one row).
    qsizetype makeNextRows(std::size_t at);
    // Adds the widgets of `made` to the count of those made.
    void countMade(const QWidget &widget);
    // A stack of the children of `block`, to be made.
    QWidget *childStack(const SafeMarkdownDocument::Block &block, QWidget *parent);
    QWidget *leafView(const SafeMarkdownDocument::Block &block);
    SafeMarkdownTextView *linkedTextView(const QFont &font, bool wraps);
    // A text with its formats and links, wrapped at its full height or on one line.
    QWidget *textView(const SafeMarkdownText &text, const QFont &font, bool wraps);
    // Neighbouring paragraphs and source texts from blocks[from], up to flowLength characters
    // (at least one), or blocks of any kind as their plain text once the view is out of its
    // widget budget; `count` becomes how many.
    QWidget *flowView(const std::vector<SafeMarkdownDocument::Block> &blocks, std::size_t from,
        std::size_t &count);
    QWidget *itemView(const SafeMarkdownDocument::Block &block);
    QWidget *quoteView(const SafeMarkdownDocument::Block &block);
    QWidget *codeView(const SafeMarkdownDocument::Block &block);
    QWidget *tableView(const SafeMarkdownDocument::Block &block);
    // The table's rows as text, to be made in a stack under its header.
    QWidget *tableTextView(const SafeMarkdownDocument::Block &block);
    bool outOfBudget() const { return made >= widgetBudget; }
    void openLink(const QUrl &url);
    // Puts `control`, when Tab reaches it, after the view's Tab stops made before it.
    void followInTabOrder(QWidget &control);

    const SafeMarkdownDocument document;
    URLOpening &opener;
    // Depth first: the innermost at the back.
    std::vector<Pending> pending;
    QTimer nextSlice;
    QWidget *lastTabStop = nullptr;
    // The widgets made so far.
    qsizetype made = 0;
};

} // namespace Quillo
