/*
 * Builds one card for a writing style and keeps it up to date. The constructor lays out the
 * widgets for a built-in or a custom style, then hands over to setContent(), which fills in the
 * texts, the check state and the enabled state and serves later changes too. Clicks alter nothing
 * by themselves: they leave as signals, and the card shows a new selection only when setContent()
 * brings one. m_content holds what is shown, and both the click handler and paintEvent() read the
 * selection from it. The kind is settled at construction, since setContent() neither makes nor
 * removes widgets.
 */
#include "TextProcessing/WritingStylesPage/WritingStyleCard.h"

#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// The part of a card that selects its style: the whole rectangle of what it holds is clickable.
class SelectArea final : public QAbstractButton
{
public:
    explicit SelectArea(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Sized by the wrapped texts it holds, as high as they need at its width: a button's own
        // policy would keep it at the height they ask for at their preferred width.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Lets clicks on the texts reach the button.
    void makeChildrenTransparent()
    {
        // findChildren() searches the whole subtree, but only as it stands now, so this runs after
        // the last child is added; a widget added later would take the clicks that fall on it. The
        // edit and delete buttons lie outside this area and keep theirs.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The focus ring, inset so that its corners lie inside the card's rounded ones.
    void paintEvent(QPaintEvent *) override
    {
        // No background is painted, so the card's own fill shows through the area.
        QPainter painter(this);
        SidebarFocusAppearance::draw(painter, *this, rect().marginsRemoved({4, 4, 4, 4}));
    }
};

// Shows at most `lines` lines of a wrapped text, the last one ending in an ellipsis when the
// text runs on.
class LineLimitedLabel final : public QLabel
{
public:
    LineLimitedLabel(const QString &text, const QFont &font, int lines, QWidget *parent)
        : QLabel(parent), fullText(text), lines(lines)
    {
        setFont(font);
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setText(text);
        // With three lines at a spacing of 17 the product is 51, so both bounds are 66 and the
        // height is fixed; at a spacing of 24 it is 72 and the label may stand between 66 and 72.
        // The max() keeps the upper bound from falling below the lower one.
        setMaximumHeight(std::max(minimumLinesHeight, QFontMetrics(font).lineSpacing() * lines));
        setMinimumHeight(minimumLinesHeight);
    }

    static constexpr int minimumLinesHeight = 66;

    // Compares with fullText and not with text(), which may hold the shortened form.
    void setFullText(const QString &text)
    {
        if (text == fullText)
            return;
        fullText = text;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Chooses the displayed text for the present width. It starts from fullText each time, so a
    // label that grows wider gets back the words it dropped while narrow.
    void fit()
    {
        const QFontMetrics metrics(font());
        const QRect area(0, 0, contentsRect().width(), 1 << 20);
        // The allowed height is measured from `lines` lines of "x" with the same metrics and flags
        // as the text itself, so the two heights can be compared directly.
        const int limit
            = metrics.boundingRect(area, Qt::TextWordWrap, QStringList(lines, u"x"_s).join(u'\n'))
                  .height();
        if (metrics.boundingRect(area, Qt::TextWordWrap, fullText).height() <= limit) {
            setText(fullText);
            return;
        }
        // Drops words from the end until the text and its ellipsis fit the lines.
        QString shown = fullText;
        while (!shown.isEmpty()
            && metrics.boundingRect(area, Qt::TextWordWrap, shown + u"…"_s).height() > limit) {
            // "one two three" becomes "one two", then "one". With no space left after the first
            // character, one character goes at a time, so a single long word is shortened too.
            // Every pass removes something, which ends the loop.
            const qsizetype space = shown.lastIndexOf(u' ');
            shown.truncate(space > 0 ? space : shown.size() - 1);
        }
        // Trimming keeps a space from standing before the ellipsis. If no part of the text fitted,
        // the ellipsis stands alone.
        setText(shown.trimmed() + u"…"_s);
    }

    QString fullText;
    int lines;
};

// The unselected colour comes from the parent's palette, so it does not depend on the colour the
// mark was given last time; its opacity is then set to 40 %.
void showSelectionMark(SymbolView &mark, bool selected)
{
    mark.setName(selected ? u"checkmark.circle.fill"_s : u"circle"_s);
    QColor colour
        = selected ? brandBlue() : mark.parentWidget()->palette().color(QPalette::PlaceholderText);
    if (!selected)
        colour.setAlphaF(0.4f);
    setMainPageForeground(mark, colour);
}

} // namespace

WritingStyleCard::WritingStyleCard(
    const WritingStyleCardContent &content, bool enabled, QWidget *parent)
    : QWidget(parent), m_content(content), select(new SelectArea(this))
{
    setObjectName(u"writing-style.card"_s);
    // The grid column decides the width: with the width hint ignored, a long title cannot make one
    // card wider than its neighbours.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *area = static_cast<SelectArea *>(select);
    area->setObjectName(content.accessibilityIdentifier());
    area->setCheckable(true);
    // A checkable button has already flipped itself when clicked() arrives, so a click on the
    // selected card would leave it unchecked. Restoring the state from m_content undoes the flip;
    // an accepted selection comes back through setContent().
    connect(area, &QAbstractButton::clicked, this, [this] {
        // The selection is the model's: the card shows what it publishes.
        select->setChecked(m_content.selected);
        Q_EMIT selectRequested();
    });
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title = makePageText(content.title, MainPageTypography::semibold17(), false, area);
    keepTextOnLeadingSide(*title, Qt::AlignTop);
    titleRow->addWidget(title, 1, Qt::AlignTop);
    mark = new SymbolView(QString(), MainPageTypography::systemFont(13), area);
    titleRow->addWidget(mark, 0, Qt::AlignTop);
    stack->addLayout(titleRow);

    // A custom style shows its instructions in at most three lines and has no example, so
    // `example` stays null. A built-in style shows its whole description and an example block.
    if (content.custom) {
        auto *instructions
            = new LineLimitedLabel(content.detail, MainPageTypography::regular13(), 3, area);
        instructions->setObjectName(u"writing-style.instructions"_s);
        instructions->setForegroundRole(QPalette::PlaceholderText);
        // The user's own text reads in its own direction.
        instructions->setAlignment(Qt::AlignTop | Qt::AlignLeading);
        detail = instructions;
        stack->addWidget(detail);
    } else {
        detail = makePageText(content.detail, MainPageTypography::regular13(), true, area);
        keepTextOnLeadingSide(*detail, Qt::AlignTop);
        // The same 66 as LineLimitedLabel's minimum, so the detail takes at least the same room in
        // both kinds of card.
        detail->setMinimumHeight(66);
        stack->addWidget(detail);
        auto *exampleBlock = new SubtleFillPanel(area);
        auto *exampleStack = new QVBoxLayout(exampleBlock);
        exampleStack->setContentsMargins(12, 12, 12, 12);
        exampleStack->setSpacing(8);
        exampleStack->addWidget(showLocalized(
            makePageText(QString(), MainPageTypography::medium11(), true, exampleBlock),
            u"writing_style.example"_s, &QLabel::setText));
        example = makePageText(content.example.value_or(QString()), MainPageTypography::regular13(),
            false, exampleBlock);
        keepTextOnLeadingSide(*example, Qt::AlignTop);
        example->setMinimumHeight(122);
        exampleStack->addWidget(example, 1);
        stack->addWidget(exampleBlock, 1);
    }
    area->makeChildrenTransparent();
    // The stretch gives the area any spare height, which keeps a custom card's buttons at the
    // bottom when its grid row is taller than it needs.
    column->addWidget(area, 1);
    if (content.custom) {
        auto *inset = new QHBoxLayout;
        inset->setContentsMargins(16, 0, 16, 0);
        inset->addWidget(makeDivider(Qt::Horizontal, this));
        column->addLayout(inset);
        auto *actions = new QHBoxLayout;
        actions->setContentsMargins(16, 12, 16, 12);
        // The text of this button, and the tooltip and accessible names of both, are left to
        // setContent(), which renews them in the interface language.
        edit = new QToolButton(this);
        edit->setObjectName(u"writing-style.edit"_s);
        edit->setFont(MainPageTypography::regular14());
        edit->setAutoRaise(true);
        connect(edit, &QToolButton::clicked, this, &WritingStyleCard::editRequested);
        actions->addWidget(edit);
        actions->addStretch();
        remove = new QToolButton(this);
        remove->setObjectName(u"writing-style.delete"_s);
        remove->setIcon(SymbolImage::icon(
            u"trash"_s, mainPageWarningColor(), MainPageTypography::systemFont(13), locale()));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, &WritingStyleCard::deleteRequested);
        actions->addWidget(remove);
        column->addLayout(actions);
    }
    // Stored inverted so that setContent() finds a changed selection and draws the mark for the
    // first time; with the true value the mark would stay without a symbol.
    m_content.selected = !content.selected;
    setContent(content, enabled);
}

// A built-in card yields the selecting area alone, as its other two pointers are null.
QList<QWidget *> WritingStyleCard::focusOrder() const
{
    QList<QWidget *> order {select};
    for (QWidget *control : std::initializer_list<QWidget *> {edit, remove}) {
        if (control)
            order.append(control);
    }
    return order;
}

void WritingStyleCard::setContent(const WritingStyleCardContent &content, bool enabled)
{
    // Compared before m_content is overwritten; afterwards the two would be equal and the mark
    // would keep its old look.
    const bool selectionChanged = content.selected != m_content.selected;
    m_content = content;
    select->setAccessibleName(content.title);
    select->setAccessibleDescription(content.accessibilityValue());
    select->setChecked(content.selected);
    title->setText(content.title);
    // A custom card's label keeps the full text apart from the shortened one, so new text goes
    // through setFullText(). Text given by plain setText() would be lost at the next resize.
    if (auto *instructions = dynamic_cast<LineLimitedLabel *>(detail))
        instructions->setFullText(content.detail);
    else
        detail->setText(content.detail);
    if (example)
        example->setText(content.example.value_or(QString()));
    if (selectionChanged) {
        showSelectionMark(*mark, content.selected);
        update();
    }
    for (QWidget *control : {static_cast<QWidget *>(select), static_cast<QWidget *>(edit),
             static_cast<QWidget *>(remove)}) {
        if (control)
            control->setEnabled(enabled);
    }
    // `edit` and `remove` are made together, so one test covers both. Their accessible names carry
    // the style's title, which tells the buttons of different cards apart.
    if (edit) {
        edit->setText(L10n::string(u"writing_style.edit"));
        edit->setAccessibleName(L10n::format(u"writing_style.edit_named", {content.title}));
        remove->setToolTip(L10n::string(u"common.delete"));
        remove->setAccessibleName(L10n::format(u"writing_style.delete_named", {content.title}));
    }
}

// The ground beneath the child widgets. A selected card is tinted with brand blue at 9 % opacity
// over whatever lies behind it; another card is filled with the palette's base colour.
void WritingStyleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    QColor fill = brandBlue();
    fill.setAlphaF(0.09f);
    painter.fillPath(shape, m_content.selected ? fill : palette().color(QPalette::Base));
    drawMainPageCardBorder(painter, QRectF(rect()), m_content.selected);
}

} // namespace Quillo
