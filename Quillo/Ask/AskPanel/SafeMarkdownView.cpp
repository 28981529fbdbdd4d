#include "Ask/AskPanel/SafeMarkdownView.h"

#include "Ask/AskPanel/SafeMarkdownLongTextView.h"
#include "Ask/AskPanel/SafeMarkdownTextView.h"
#include "Localization/L10n.h"
#include "Platform/URLOpening.h"
#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageTypography.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Quillo {

namespace {

using Block = SafeMarkdownDocument::Block;
using Kind = Block::Kind;

constexpr int blockSpacing = 12;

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

// Scrolls its content sideways when it is wider than the view, and is as tall as the content,
// plus the scroll bar only while one shows.
class SidewaysScrollArea final : public QScrollArea
{
public:
    SidewaysScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
        // Set by setWidget(): the content would cover the fill behind it.
        content->setAutoFillBackground(false);
        content->adjustSize();
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fitHeight();
    }

    QSize sizeHint() const override { return {widget()->width(), height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    void fitHeight()
    {
        const bool scrolls = widget()->width() > width();
        setFixedHeight(
            widget()->height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
    }
};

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
    const SafeMarkdownDocument &document, URLOpening &opener, QWidget *parent)
    : QWidget(parent), opener(opener)
{
    setFont(MainPageTypography::regular14());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(blockSpacing);
    for (const Block &block : document.blocks())
        layout->addWidget(blockView(block));
}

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

QWidget *SafeMarkdownView::blockView(const Block &block)
{
    switch (block.kind) {
    case Kind::heading: {
        QWidget *heading = textView(block.text, headingFont(block.headingLevel), true);
        markAsAccessibleHeading(*heading, block.plain);
        return heading;
    }
    case Kind::paragraph:
        return textView(block.text, MainPageTypography::regular14(), true);
    case Kind::item:
        return itemView(block);
    case Kind::list:
        return blockStack(block.children);
    case Kind::quote:
        return quoteView(block);
    case Kind::code:
        return codeView(block);
    case Kind::table:
        return tableView(block);
    case Kind::rule: {
        auto *rule = new QFrame(this);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Plain);
        rule->setForegroundRole(QPalette::Mid);
        return rule;
    }
    case Kind::literal:
        break;
    }
    return textView(SafeMarkdownText(block.plain), monospacedFont(14), true);
}

QWidget *SafeMarkdownView::blockStack(const std::vector<Block> &blocks)
{
    auto *stack = new QWidget(this);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins({});
    layout->setSpacing(blockSpacing);
    for (const Block &child : blocks)
        layout->addWidget(blockView(child));
    return stack;
}

QWidget *SafeMarkdownView::textView(const SafeMarkdownText &text, const QFont &font, bool wraps)
{
    if (text.toString().size() > longTextLength) {
        auto *box = new SafeMarkdownLongTextView(text, font, this);
        connect(box, &SafeMarkdownLongTextView::linkClicked, this, &SafeMarkdownView::openLink);
        return box;
    }
    auto *view = new SafeMarkdownTextView(text, font,
        wraps ? SafeMarkdownTextView::Wrapping::wrap : SafeMarkdownTextView::Wrapping::singleLine,
        this);
    connect(view, &SafeMarkdownTextView::linkClicked, this, &SafeMarkdownView::openLink);
    return view;
}

QWidget *SafeMarkdownView::itemView(const Block &block)
{
    auto *item = new QWidget(this);
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins({});
    layout->setSpacing(8);
    layout->addWidget(
        plainLabel(block.marker, MainPageTypography::regular14(), item), 0, Qt::AlignTop);
    layout->addWidget(blockStack(block.children), 1);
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
    layout->addWidget(blockStack(block.children), 1);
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
    layout->addLayout(header);

    auto *lines = new QWidget;
    auto *linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 8);
    // The final line break is the code's own; a label would show it as an empty line.
    QString shown = block.plain;
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    linesLayout->addWidget(plainLabel(shown, monospacedFont(13), lines));
    layout->addWidget(new SidewaysScrollArea(lines, code));
    return code;
}

QWidget *SafeMarkdownView::tableView(const Block &block)
{
    auto *grid = new RoundedFill(0.04f);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(10);
    int gridRow = 0;
    int columns = 1;
    for (const auto &row : block.rows)
        columns = std::max(columns, int(row.size()));
    for (qsizetype rowIndex = 0; rowIndex < block.rows.size(); ++rowIndex) {
        const QFont &font
            = rowIndex == 0 ? MainPageTypography::semibold14() : MainPageTypography::regular14();
        const auto &row = block.rows[rowIndex];
        for (qsizetype column = 0; column < row.size(); ++column) {
            QWidget *cell = textView(row[column], font, false);
            cell->setContentsMargins(0, 4, 0, 4);
            layout->addWidget(cell, gridRow, int(column), Qt::AlignLeading | Qt::AlignVCenter);
        }
        ++gridRow;
        if (rowIndex == 0) {
            auto *divider = new QFrame(grid);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setForegroundRole(QPalette::Mid);
            layout->addWidget(divider, gridRow++, 0, 1, columns);
        }
    }
    return new SidewaysScrollArea(grid, this);
}

void SafeMarkdownView::openLink(const QUrl &url)
{
    if (SafeMarkdownDocument::safeLinkURL(url.toString(QUrl::FullyEncoded)))
        opener.openURL(url);
}

} // namespace Quillo
