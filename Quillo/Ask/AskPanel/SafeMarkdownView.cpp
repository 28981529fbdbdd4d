#include "Ask/AskPanel/SafeMarkdownView.h"

#include "Ask/AskPanel/SafeMarkdownRuns.h"
#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Localization/L10n.h"
#include "Platform/URLOpening.h"
#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillo {

namespace {

using Block = SafeMarkdownDocument::Block;
using Kind = Block::Kind;

constexpr int blockSpacing = 12;
// What one slice of views may cost: the characters of its texts and widgetCost for every view.
constexpr qsizetype sliceCost = 500;
constexpr qsizetype widgetCost = 60;
// The widgets of a cell: its text view, the view's viewport and its scroll bars with their
// containers.
constexpr qsizetype cellWidgets = 6;
// Between a table's columns.
constexpr int columnSpacing = 18;
// The most columns of a table as text that start where their widths put them; the columns of a
// wider table are all as wide as its widest: a line's layout looks at every item after each tab
// of its own places, and a single width costs nothing per tab.
constexpr qsizetype placedColumns = 16;

QColor withOpacity(QColor colour, float opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

// A rounded rectangle of radius 8 in the text colour at a low opacity, behind code and tables.
class RoundedFill final : public QWidget
{
public:
    RoundedFill(float opacity, QWidget *parent = nullptr) : QWidget(parent), opacity(opacity) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(palette().color(QPalette::WindowText), opacity));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    const float opacity;
};

// The 3-pixel bar beside a quote, as tall as the quote.
class QuoteBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(palette().color(QPalette::PlaceholderText), 0.4f));
    }
};

// The focus ring of a scroll area whose content covers all of it, drawn by a child laid over the
// content: shown only while the area shows its focus, and blind to the mouse.
class ScrollAreaFocusRing final : public QWidget
{
public:
    explicit ScrollAreaFocusRing(QScrollArea &area) : QWidget(&area), area(area)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    // Takes the area's size and shows while the area shows its focus.
    void follow()
    {
        setGeometry(area.rect());
        setVisible(SidebarFocusAppearance::isVisible(area));
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        SidebarFocusAppearance::draw(painter, area, rect());
    }

private:
    QScrollArea &area;
};

// Scrolls its content sideways when it is wider than the view, and is as tall as the content,
// plus the scroll bar only while one shows. A Tab stop, so that the arrow keys scroll it.
class SidewaysScrollArea final : public QScrollArea
{
public:
    SidewaysScrollArea(QWidget *content, QWidget *parent)
        : QScrollArea(parent), focusRing(new ScrollAreaFocusRing(*this))
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // Set by setWidget(): the content would cover the fill behind it.
        content->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fitContent();
        // Its content grows as its cells are made and shown.
        content->installEventFilter(this);
    }

    QSize sizeHint() const override { return {widget()->width(), height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            fitContent();
        return handled;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitHeight();
        focusRing->follow();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QScrollArea::focusInEvent(event);
        focusRing->follow();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QScrollArea::focusOutEvent(event);
        focusRing->follow();
    }

private:
    ScrollAreaFocusRing *focusRing;

    void fitContent()
    {
        widget()->adjustSize();
        fitHeight();
    }

    void fitHeight()
    {
        const bool scrolls = widget()->width() > width();
        setFixedHeight(
            widget()->height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
    }
};

// How wide `cell` is drawn in a row of `font`, whose metrics are `metrics`.
qreal cellWidth(const SafeMarkdownText &cell, const QFont &font, const QFontMetricsF &metrics)
{
    qreal width = 0;
    for (const SafeMarkdownRun &run : cell.runs()) {
        const bool ownFont = run.code || run.emphasized || run.stronglyEmphasized;
        width += ownFont ? QFontMetricsF(safeMarkdownRunFont(run, font)).horizontalAdvance(run.text)
                         : metrics.horizontalAdvance(run.text);
    }
    return width;
}

QFrame *dividerLine()
{
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

// Screen readers name a table by its header.
QString tableName(const Block &table)
{
    QStringList header;
    if (!table.rows.isEmpty()) {
        for (const SafeMarkdownText &cell : table.rows.constFirst())
            header.append(cell.toString());
    }
    return header.join(u", ");
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SafeMarkdownView::SafeMarkdownView(
    SafeMarkdownDocument document, URLOpening &opener, QWidget *parent)
    : QWidget(parent), document(std::move(document)), opener(opener)
{
    setFont(MainPageTypography::regular14());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(blockSpacing);
    if (!this->document.blocks().empty())
        pending.push_back({.outer = layout, .blocks = &this->document.blocks()});
    // A timer, not a posted call: the event loop turns between two slices, to its timers too.
    nextSlice.setSingleShot(true);
    connect(&nextSlice, &QTimer::timeout, this, &SafeMarkdownView::makeSlice);
    makeSlice();
}

SafeMarkdownView::~SafeMarkdownView() = default;

QFont SafeMarkdownView::headingFont(int level)
{
    return MainPageTypography::systemFont(27 - 2 * level, QFont::Bold);
}

QFont SafeMarkdownView::monospacedFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

void SafeMarkdownView::makeSlice()
{
    if (pending.empty())
        return;
    qsizetype cost = 0;
    while (!pending.empty() && cost < sliceCost) {
        const std::size_t at = pending.size() - 1;
        if (pending[at].rows) {
            cost += makeNextRows(at);
        } else if (pending[at].table) {
            cost += makeNextCell(at);
        } else if (pending[at].next == pending[at].blocks->size()) {
            pending.pop_back();
        } else {
            cost += makeNext(at);
        }
    }
    if (pending.empty())
        Q_EMIT completed();
    else
        nextSlice.start(0);
}

QBoxLayout *SafeMarkdownView::nextInto(std::size_t at)
{
    Pending &blocks = pending[at];
    if (blocks.blocks->size() <= std::size_t(chunkBlocks))
        return blocks.outer;
    if (!blocks.into || blocks.inChunk == chunkBlocks) {
        auto *chunk = new QWidget(this);
        blocks.into = new QVBoxLayout(chunk);
        blocks.into->setContentsMargins({});
        blocks.into->setSpacing(blockSpacing);
        blocks.outer->addWidget(chunk);
        countMade(*chunk);
        blocks.inChunk = 0;
    }
    ++blocks.inChunk;
    return blocks.into;
}

qsizetype SafeMarkdownView::makeNext(std::size_t at)
{
    const std::vector<Block> &blocks = *pending[at].blocks;
    const Block &block = blocks[pending[at].next];
    QBoxLayout *into = nextInto(at);
    if (outOfBudget() || block.kind == Kind::paragraph || block.kind == Kind::literal) {
        std::size_t count = 0;
        QWidget *flow = flowView(blocks, pending[at].next, count);
        into->addWidget(flow);
        countMade(*flow);
        qsizetype cost = widgetCost;
        for (std::size_t index = 0; index < count; ++index)
            cost += blocks[pending[at].next + index].plain.size();
        pending[at].next += count;
        return cost;
    }
    ++pending[at].next;
    QWidget *view = nullptr;
    qsizetype cost = widgetCost;
    switch (block.kind) {
    case Kind::list:
    case Kind::item:
    case Kind::quote:
        // Its children follow in the next steps, into the stack it makes.
        view = block.kind == Kind::item ? itemView(block)
            : block.kind == Kind::quote ? quoteView(block)
                                        : childStack(block, this);
        break;
    case Kind::table: {
        // Its cells follow in the next steps: each a view of its own while they all fit the
        // budget, else its rows as text.
        qsizetype cells = 0;
        for (const auto &row : block.rows)
            cells += row.size();
        view = made + cells * cellWidgets <= widgetBudget ? tableView(block) : tableTextView(block);
        break;
    }
    case Kind::heading:
    case Kind::code:
    case Kind::rule:
    case Kind::paragraph:
    case Kind::literal:
        view = leafView(block);
        cost += block.plain.size();
        break;
    }
    into->addWidget(view);
    countMade(*view);
    return cost;
}

qsizetype SafeMarkdownView::makeNextCell(std::size_t at)
{
    Pending &cells = pending[at];
    const Block &table = *cells.table;
    if (cells.row == table.rows.size()) {
        pending.pop_back();
        return 0;
    }
    const auto &row = table.rows[cells.row];
    // The grid row of a table row: the header, its divider, then the body rows.
    const int gridRow = int(cells.row) + (cells.row > 0 ? 1 : 0);
    qsizetype cost = widgetCost;
    if (cells.column < row.size()) {
        const QFont &font
            = cells.row == 0 ? MainPageTypography::semibold14() : MainPageTypography::regular14();
        const SafeMarkdownText &text = row[cells.column];
        QWidget *cell = textView(text, font, false);
        cell->setContentsMargins(0, 4, 0, 4);
        cells.grid->addWidget(
            cell, gridRow, int(cells.column), Qt::AlignLeading | Qt::AlignVCenter);
        countMade(*cell);
        cost += text.toString().size();
        ++cells.column;
        if (cells.column < row.size())
            return cost;
    }
    if (cells.row == 0) {
        QFrame *divider = dividerLine();
        int columns = 1;
        for (const auto &anyRow : table.rows)
            columns = std::max(columns, int(anyRow.size()));
        cells.grid->addWidget(divider, 1, 0, 1, columns);
        countMade(*divider);
    }
    ++cells.row;
    cells.column = 0;
    return cost;
}

qsizetype SafeMarkdownView::makeNextRows(std::size_t at)
{
    Pending &rows = pending[at];
    const Block &table = *rows.table;
    if (rows.row == table.rows.size()) {
        pending.pop_back();
        return 0;
    }
    // The header alone, in its weight, then the body rows up to flowLength characters; each row
    // on a line, its cells up to the last one that is not empty, a tab before each but the first.
    const bool header = rows.row == 0;
    SafeMarkdownText text;
    qsizetype length = 0;
    const qsizetype first = rows.row;
    do {
        if (rows.row > first) {
            text.appendPlain(QStringLiteral("\n"));
            ++length;
        }
        const auto &cells = table.rows[rows.row];
        qsizetype shown = cells.size();
        while (shown > 0 && cells[shown - 1].isEmpty())
            --shown;
        for (qsizetype column = 0; column < shown; ++column) {
            if (column > 0)
                text.appendPlain(QStringLiteral("\t"));
            text.append(cells[column]);
            length += 1 + cells[column].toString().size();
        }
        ++rows.row;
    } while (!header && rows.row < table.rows.size() && length < flowLength);

    const QFont &font = header ? MainPageTypography::semibold14() : MainPageTypography::regular14();
    SafeMarkdownTextView *view = linkedTextView(font, false);
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    if (rows.columnStarts.isEmpty()) {
        QTextOption option = view->document()->defaultTextOption();
        option.setTabStopDistance(rows.columnWidth);
        view->document()->setDefaultTextOption(option);
    } else {
        QList<QTextOption::Tab> tabs;
        for (const qreal start : rows.columnStarts)
            tabs.append(QTextOption::Tab(start, QTextOption::LeftTab));
        // The blocks the rows are written in take the first one's format.
        QTextBlockFormat columns;
        columns.setTabPositions(tabs);
        cursor.setBlockFormat(columns);
    }
    insertSafeMarkdownRuns(cursor, text, font, palette());
    cursor.endEditBlock();
    followInTabOrder(*view);
    rows.rows->addWidget(view);
    countMade(*view);
    if (header) {
        view->setContentsMargins(0, 4, 0, 4);
        QFrame *divider = dividerLine();
        rows.rows->addWidget(divider);
        rows.rows->addSpacing(4);
        countMade(*divider);
    }
    return widgetCost + length;
}

QWidget *SafeMarkdownView::leafView(const Block &block)
{
    switch (block.kind) {
    case Kind::heading: {
        QWidget *heading = textView(block.text, headingFont(block.headingLevel), true);
        markAsAccessibleHeading(*heading, block.plain);
        return heading;
    }
    case Kind::code:
        return codeView(block);
    case Kind::rule:
    case Kind::item:
    case Kind::paragraph:
    case Kind::quote:
    case Kind::list:
    case Kind::table:
    case Kind::literal:
        break;
    }
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    return rule;
}

QWidget *SafeMarkdownView::textView(const SafeMarkdownText &text, const QFont &font, bool wraps)
{
    SafeMarkdownTextView *view = linkedTextView(font, wraps);
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    insertSafeMarkdownRuns(cursor, text, font, palette());
    cursor.endEditBlock();
    followInTabOrder(*view);
    return view;
}

SafeMarkdownTextView *SafeMarkdownView::linkedTextView(const QFont &font, bool wraps)
{
    auto *view = new SafeMarkdownTextView(font,
        wraps ? SafeMarkdownTextView::Wrapping::wrap : SafeMarkdownTextView::Wrapping::singleLine,
        this);
    connect(view, &SafeMarkdownTextView::linkClicked, this, &SafeMarkdownView::openLink);
    return view;
}

QWidget *SafeMarkdownView::flowView(
    const std::vector<Block> &blocks, std::size_t from, std::size_t &count)
{
    const bool anyKind = outOfBudget();
    const bool literalFirst = blocks[from].kind == Kind::literal;
    SafeMarkdownTextView *view
        = linkedTextView(literalFirst ? monospacedFont(14) : MainPageTypography::regular14(), true);
    QTextCursor cursor(view->document());
    // One change of the document for all of its texts.
    cursor.beginEditBlock();
    qsizetype length = 0;
    count = 0;
    for (std::size_t index = from; index < blocks.size(); ++index) {
        const Block &block = blocks[index];
        const bool literal = block.kind == Kind::literal || block.kind == Kind::code;
        const bool rich = block.kind == Kind::paragraph || block.kind == Kind::heading;
        if (!anyKind && block.kind != Kind::literal && block.kind != Kind::paragraph)
            break;
        length += block.plain.size();
        if (count > 0 && length > flowLength)
            break;
        if (count > 0) {
            QTextBlockFormat spaced;
            spaced.setTopMargin(blockSpacing);
            cursor.insertBlock(spaced);
        }
        if (literal)
            insertSafeMarkdownRuns(
                cursor, SafeMarkdownText(block.plain), monospacedFont(14), palette());
        else
            insertSafeMarkdownRuns(cursor, rich ? block.text : SafeMarkdownText(block.plain),
                MainPageTypography::regular14(), palette());
        ++count;
    }
    cursor.endEditBlock();
    followInTabOrder(*view);
    return view;
}

QWidget *SafeMarkdownView::childStack(const Block &block, QWidget *parent)
{
    auto *stack = new QWidget(parent);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins({});
    layout->setSpacing(blockSpacing);
    pending.push_back({.outer = layout, .blocks = &block.children});
    return stack;
}

QWidget *SafeMarkdownView::itemView(const Block &block)
{
    auto *item = new QWidget(this);
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins({});
    layout->setSpacing(8);
    layout->addWidget(
        plainLabel(block.marker, MainPageTypography::regular14(), item), 0, Qt::AlignTop);
    layout->addWidget(childStack(block, item), 1);
    return item;
}

QWidget *SafeMarkdownView::quoteView(const Block &block)
{
    auto *quote = new QWidget(this);
    auto *layout = new QHBoxLayout(quote);
    layout->setContentsMargins({});
    layout->setSpacing(blockSpacing);
    auto *bar = new QuoteBar(quote);
    bar->setFixedWidth(3);
    layout->addWidget(bar);
    layout->addWidget(childStack(block, quote), 1);
    return quote;
}

QWidget *SafeMarkdownView::codeView(const Block &block)
{
    auto *code = new RoundedFill(0.05f, this);
    auto *layout = new QVBoxLayout(code);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    QLabel *label = showLocalized(plainLabel(QString(), MainPageTypography::regular11(), code),
        QStringLiteral("ask.code"), &QLabel::setText);
    label->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(label);
    header->addStretch();
    auto *copy = showLocalized(
        new QPushButton(code), QStringLiteral("ask.copy_code"), &QAbstractButton::setText);
    copy->setFlat(true);
    copy->setFont(MainPageTypography::regular11());
    connect(copy, &QPushButton::clicked, this,
        [this, text = block.plain] { Q_EMIT copyCodeRequested(text); });
    header->addWidget(copy);
    followInTabOrder(*copy);
    layout->addLayout(header);

    auto *lines = new QWidget;
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 8);
    // The final line break is the code's own; a label would show it as an empty line.
    QString shown = block.plain;
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    linesLayout->addWidget(plainLabel(shown, monospacedFont(13), lines));
    auto *area = showLocalized(new SidewaysScrollArea(lines, code), QStringLiteral("ask.code"),
        &QWidget::setAccessibleName);
    // Its arrow keys scroll the code sideways.
    followInTabOrder(*area);
    layout->addWidget(area);
    return code;
}

QWidget *SafeMarkdownView::tableView(const Block &block)
{
    auto *grid = new RoundedFill(0.04f);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(10);
    auto *area = new SidewaysScrollArea(grid, this);
    area->setAccessibleName(tableName(block));
    followInTabOrder(*area);
    // Its cells follow in the next steps.
    pending.push_back({.table = &block, .grid = layout});
    return area;
}

QWidget *SafeMarkdownView::tableTextView(const Block &block)
{
    auto *rows = new RoundedFill(0.04f);
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    auto *area = new SidewaysScrollArea(rows, this);
    area->setAccessibleName(tableName(block));
    followInTabOrder(*area);
    // Each column starts after the widest cell of the column before it.
    const QFontMetricsF headerMetrics(MainPageTypography::semibold14());
    const QFontMetricsF bodyMetrics(MainPageTypography::regular14());
    QList<qreal> widths;
    for (qsizetype row = 0; row < block.rows.size(); ++row) {
        const QFont &font
            = row == 0 ? MainPageTypography::semibold14() : MainPageTypography::regular14();
        const QFontMetricsF &metrics = row == 0 ? headerMetrics : bodyMetrics;
        const auto &cells = block.rows[row];
        for (qsizetype column = 0; column < cells.size(); ++column) {
            if (widths.size() == column)
                widths.append(0);
            if (!cells[column].isEmpty())
                widths[column] = std::max(widths[column], cellWidth(cells[column], font, metrics));
        }
    }
    Pending rowsToMake {.table = &block, .rows = layout};
    if (widths.size() <= placedColumns) {
        qreal start = 0;
        for (qsizetype column = 0; column + 1 < widths.size(); ++column) {
            start += widths[column] + columnSpacing;
            rowsToMake.columnStarts.append(start);
        }
    } else {
        rowsToMake.columnWidth = *std::max_element(widths.begin(), widths.end()) + columnSpacing;
    }
    // Its rows follow in the next steps.
    pending.push_back(std::move(rowsToMake));
    return area;
}

void SafeMarkdownView::countMade(const QWidget &widget)
{
    made += 1 + widget.findChildren<QWidget *>().size();
}

void SafeMarkdownView::followInTabOrder(QWidget &control)
{
    if (!(control.focusPolicy() & Qt::TabFocus))
        return;
    // A text is a Tab stop for its links: screen readers name it by who wrote it and read the
    // text as its value.
    if (qobject_cast<SafeMarkdownTextView *>(&control))
        showLocalized(&control, QStringLiteral("ask.service_label"), &QWidget::setAccessibleName);
    if (lastTabStop) {
        setTabOrder(lastTabStop, &control);
    } else {
        // The first goes where the view itself stands, which Qt takes only from a Tab stop.
        setFocusPolicy(Qt::TabFocus);
        setTabOrder(this, &control);
        setFocusPolicy(Qt::NoFocus);
    }
    lastTabStop = &control;
}

void SafeMarkdownView::openLink(const QUrl &url)
{
    if (SafeMarkdownDocument::safeLinkURL(url.toString(QUrl::FullyEncoded)))
        opener.openURL(url);
}

} // namespace Quillo
