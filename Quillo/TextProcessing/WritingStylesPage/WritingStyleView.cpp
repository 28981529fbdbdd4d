/*
 * Builds the writing-styles page and keeps it in step with the model. The constructor makes the
 * sections, and refresh() then brings them up to date after a change of the styles, the
 * trailing-period setting, the permission to change settings or the interface language. User
 * actions go the other way: they call the model, and the page shows what the model then holds, not
 * what was clicked. A refused selection or deletion leaves its reason in shownError until the next
 * such attempt. Built-in cards are made once and matched by position, while custom cards are
 * matched by style id and reused.
 */
#include "TextProcessing/WritingStylesPage/WritingStyleView.h"

#include "App/AppModel.h"
#include "App/PreferenceChange.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "TextProcessing/WritingStylesPage/WritingStyleCard.h"
#include "TextProcessing/WritingStylesPage/WritingStyleEditor.h"
#include "TextProcessing/WritingStylesPage/WritingStylesPageContent.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/Divider.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageColumn.h"
#include "Views/PageBlocks/MainPageHeader.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/OutlinedPanel.h"
#include "Views/PageBlocks/PageText.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SettingsLockLine.h"
#include "Views/PageBlocks/SubtleFillPanel.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A switch: a pill in brand blue with the knob on the trailing side while on, grey while off,
// with room around it for the focus ring.
class SwitchToggle final : public QAbstractButton
{
public:
    explicit SwitchToggle(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // 38 by 22 with 4 added on each side makes 46 by 30; paintEvent() takes the margin off
        // again before drawing the pill.
        setFixedSize(QSize(38, 22).grownBy(ringRoom));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = isChecked() ? brandBlue() : palette().color(QPalette::Mid);
        if (!isEnabled())
            track.setAlphaF(0.45f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        // In the 46 by 30 widget this is a 36 by 20 pill starting at (5, 5), with a knob 16
        // across. The knob's left edge stands at 41 - 2 - 16 = 23 on the right side and at 5 + 2 =
        // 7 on the left.
        const QRectF bounds = QRectF(rect().marginsRemoved(ringRoom)).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        const qreal knob = bounds.height() - 4;
        // The trailing side is the right one in a left-to-right layout and the left one otherwise,
        // so the layout direction flips the result: a checked switch in a right-to-left layout
        // gives false and has its knob on the left.
        const bool onTheRight = isChecked() != isRightToLeft();
        const qreal x = onTheRight ? bounds.right() - 2 - knob : bounds.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, bounds.top() + 2, knob, knob));
        SidebarFocusAppearance::draw(painter, *this);
    }

private:
    static constexpr QMargins ringRoom {4, 4, 4, 4};
};

QLabel *sectionTitle(const QString &key, QWidget *parent)
{
    return showLocalized(makePageText(QString(), MainPageTypography::semibold17(), false, parent),
        key, &QLabel::setText);
}

// Three flexible columns of cards, 12 apart.
QGridLayout *makeCardGrid(QWidget &grid)
{
    auto *layout = new QGridLayout(&grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Equal stretch shares the width evenly, also with columns that hold no card, so a lone custom
    // card takes one column and not the whole row.
    for (int column = 0; column < WritingStylesPageContent::columns; ++column) {
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 10);
    }
    return layout;
}

QVBoxLayout *sectionStack(QWidget &section, int spacing)
{
    auto *stack = new QVBoxLayout(&section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace

WritingStyleView::WritingStyleView(AppModel &model, QWidget *parent)
    : QScrollArea(parent), model(model)
{
    setObjectName(u"writing-style.page"_s);
    // The page keeps a control's focus while a dictation disables it: screen readers name it.
    showLocalized(
        static_cast<QWidget *>(this), u"writing_style.title"_s, &QWidget::setAccessibleName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    FocusedControlInView::keep(*this);
    viewport()->setBackgroundRole(QPalette::Window);

    auto *page = new QWidget(this);
    QVBoxLayout *column = makeMainPageColumn(*page);
    QWidget *holder = column->parentWidget();
    auto *header = new MainPageHeader(QString(), QString(), holder);
    showLocalized(header, u"writing_style.title"_s, &MainPageHeader::setTitle);
    showLocalized(header, u"writing_style.subtitle"_s, &MainPageHeader::setSubtitle);
    column->addWidget(header);
    column->addWidget(makePresetsSection(holder));
    column->addWidget(makeCustomSection(holder));
    busyLine = makeSettingsLockLine(u"writing_style.error.busy"_s, holder);
    busyLine->setObjectName(u"writing-style.busy"_s);
    column->addWidget(busyLine);
    errorLine = makePageText(QString(), MainPageTypography::regular13(), false, holder);
    errorLine->setObjectName(u"writing-style.error"_s);
    setMainPageForeground(*errorLine, mainPageWarningColor());
    column->addWidget(errorLine);
    column->addWidget(makeEnhancementsSection(holder));
    column->addStretch();
    setWidget(page);

    connectPreferenceChange(
        model, &DictationPreferences::writingStyles, this, &WritingStyleView::refresh);
    connectPreferenceChange(
        model, &DictationPreferences::removeTrailingPeriod, this, &WritingStyleView::refresh);
    connect(&model, &AppModel::canChangeSettingsChanged, this, &WritingStyleView::refresh);
    // The cards' texts are the model's styles in the interface language.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &WritingStyleView::refresh);
    // Comes last: refresh() uses the widgets made above without testing them, and reaches the
    // buttons through widget(), which is null before setWidget().
    refresh();
}

WritingStyleEditor *WritingStyleView::editor() const
{
    return m_editor;
}

// Worded at each call from the stored code, so it follows the interface language. Empty when there
// is no refusal to show.
QString WritingStyleView::errorMessage() const
{
    return shownError ? L10n::string(localizationKey(*shownError)) : QString();
}

// An accepted action arrives as an empty value and so clears the reason of an earlier one.
void WritingStyleView::showError(std::optional<WritingStyleError> failure)
{
    shownError = failure;
    refresh();
}

// The cards are not touched directly. The refresh() inside showError() sets them from the stored
// selection, whether or not the model took this one.
void WritingStyleView::select(const QString &styleID)
{
    showError(model.selectWritingStyle(styleID));
}

// `false` marks the draft as new; the editor passes that on to the model when it saves.
void WritingStyleView::addStyle()
{
    openEditor({CustomWritingStyle::withNewID(QString(), QString()), false});
}

// One editor at a time: while m_editor is set, a further request is ignored and the open draft
// stays as it is. Being a child of the page, the editor can be found by resetTransientState().
// open() returns at once, so no result comes back here; a saved style reaches the page as a change
// of the model's preferences.
void WritingStyleView::openEditor(const WritingStyleDraft &draft)
{
    if (m_editor)
        return;
    m_editor = new WritingStyleEditor(model, draft, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

// ask() returns the user's answer, and its callback borrows `style`, so the caller's object has to
// live until then. When the user declines, an error already shown stays.
void WritingStyleView::confirmDeletion(const CustomWritingStyle &style)
{
    const bool confirmed = ConfirmationAlert::ask(this, [&style] {
        return ConfirmationAlert::Question {L10n::string(u"writing_style.delete.title"),
            L10n::format(u"writing_style.delete.detail", {style.name}),
            L10n::string(u"common.delete"), L10n::string(u"common.cancel")};
    });
    if (!confirmed)
        return;
    showError(model.deleteWritingStyle(style.id));
}

// Rejecting a dialog is what its Cancel does, so an open editor closes without saving. The search
// covers dialogs at any depth below the page.
void WritingStyleView::resetTransientState()
{
    for (QDialog *dialog : findChildren<QDialog *>())
        dialog->reject();
}

// During construction the page may not yet stand in its final window, so the window is looked up
// when the page is shown. The filter moves along if the page turns up in another window, and
// showing it again in the same one changes nothing.
void WritingStyleView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (watchedWindow == window())
        return;
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    watchedWindow = window();
    watchedWindow->installEventFilter(this);
}

// The close event is observed, not consumed. Everything goes on to the base class, because
// QScrollArea watches its own content widget through this function to adjust its scroll bars.
bool WritingStyleView::eventFilter(QObject *watched, QEvent *event)
{
    // The main window is kept when closed: every close drops what was open over the page.
    if (watched == watchedWindow && event->type() == QEvent::Close)
        resetTransientState();
    return QScrollArea::eventFilter(watched, event);
}

// Brings the whole page to the model's present state on the existing widgets, so it can be
// repeated freely once the page is built. setChecked() emits no clicked(), so nothing shown here
// is written back to the model.
void WritingStyleView::refresh()
{
    const WritingStylesPageContent content
        = WritingStylesPageContent::make(model.preferences().writingStyles);
    const bool editable = model.canChangeSettings();
    if (!editable) {
        // Parked before anything is disabled, as Qt takes the focus from a disabled widget. The
        // search starts at the page's content, so the buttons of an open editor, a child of the
        // scroll area itself, are left to the editor.
        for (QAbstractButton *control : widget()->findChildren<QAbstractButton *>())
            parkedFocus.park(*control);
    }
    // Paired by position: this relies on make() giving the built-in styles in the same number and
    // order as when makePresetsSection() made their cards.
    for (qsizetype index = 0; index < builtInCards.size(); ++index)
        builtInCards[index]->setContent(content.builtIn[index], editable);
    // Runs before the grid's visibility is set, so that when the last card goes, the focus has
    // moved to the add button before the grid is hidden.
    placeCustomCards(content.custom, editable);
    emptyCard->setVisible(content.custom.isEmpty());
    customGrid->setVisible(!content.custom.isEmpty());
    addButton->setEnabled(editable);
    trailingPeriodToggle->setChecked(model.preferences().removeTrailingPeriod);
    trailingPeriodToggle->setEnabled(editable);
    busyLine->setVisible(!editable);
    errorLine->setText(errorMessage());
    errorLine->setVisible(shownError.has_value());
    // Comes last, as a control can take the focus only once it is enabled again.
    if (editable)
        parkedFocus.restore();
}

// The id can be captured by value because a card stands for one style all its life. The edit and
// delete handlers read content() at the click instead, and so get the name and instructions shown
// at that moment.
WritingStyleCard *WritingStyleView::makeCard(
    const WritingStyleCardContent &content, QWidget *parent)
{
    auto *card = new WritingStyleCard(content, model.canChangeSettings(), parent);
    connect(
        card, &WritingStyleCard::selectRequested, this, [this, id = content.id] { select(id); });
    // Only a custom card has the buttons behind these two signals, and setContent() keeps a card's
    // kind, so the handlers dereference `custom` without testing it.
    if (content.custom) {
        connect(card, &WritingStyleCard::editRequested, this, [this, card] {
            openEditor({*card->content().custom, true});
        });
        connect(card, &WritingStyleCard::deleteRequested, this, [this, card] {
            // A copy: the card may show another value by the time the user has answered.
            const CustomWritingStyle style = *card->content().custom;
            confirmDeletion(style);
        });
    }
    return card;
}

// Makes the custom cards match `cards` in content and order. It first collects a card for each
// entry, reused or new, then returns if the row of cards is unchanged; otherwise it empties the
// layout, retires the cards that are left over, fills the grid again and rebuilds the Tab order.
void WritingStyleView::placeCustomCards(const QList<WritingStyleCardContent> &cards, bool editable)
{
    QList<WritingStyleCard *> placed;
    for (const WritingStyleCardContent &content : cards) {
        // Looked up by id, so an edited style keeps its widget and with it the focus and the
        // connections.
        const auto kept = std::find_if(customCards.cbegin(), customCards.cend(),
            [&](const WritingStyleCard *card) { return card->content().id == content.id; });
        if (kept == customCards.cend()) {
            placed.append(makeCard(content, customGrid));
        } else {
            (*kept)->setContent(content, editable);
            placed.append(*kept);
        }
    }
    // The same cards in the same order: their contents were updated above, so the layout, the
    // focus and the Tab order can stay as they are.
    if (placed == customCards)
        return;

    // The window is asked for its focus widget, which it also knows while another window is
    // active.
    QWidget *const focused = window()->focusWidget();
    // Kept cards leave the layout too, since a removal before them shifts their cells. customCards
    // still has the old order here, which the step for the focus needs.
    for (WritingStyleCard *card : std::as_const(customCards)) {
        customLayout->removeWidget(card);
        if (placed.contains(card))
            continue;
        // The focus goes to the card now in its place, or to the add button.
        if (focused && card->isAncestorOf(focused)) {
            // Of A, B and C, deleting B leaves two, and min(1, 1) picks C, now in B's place.
            // Deleting C gives min(2, 1) = 1, the new last card B. Deleting the only card gives
            // -1, and the add button takes the focus.
            const qsizetype index = std::min(customCards.indexOf(card), placed.size() - 1);
            QWidget *next = index >= 0 && !placed.isEmpty()
                ? static_cast<QWidget *>(&placed[index]->selectButton())
                : addButton;
            next->setFocus(Qt::OtherFocusReason);
        }
        // A card's own delete button may be the one whose click deleted its style.
        retireWidget(*card);
    }
    customCards = placed;
    // Filled row by row: with three columns the fifth card, index 4, goes to row 1, column 1, both
    // counted from 0.
    for (qsizetype index = 0; index < customCards.size(); ++index)
        customLayout->addWidget(customCards[index], int(index / WritingStylesPageContent::columns),
            int(index % WritingStylesPageContent::columns));
    // Tab goes from the add button through the cards in their places, then on to the section
    // below them, whenever the cards were made.
    QWidget *previous = addButton;
    for (const WritingStyleCard *card : std::as_const(customCards)) {
        // exchange() returns the control before this one and makes this one the next `previous`.
        // For one card the pairs are add button and selecting area, selecting area and edit, edit
        // and delete.
        for (QWidget *control : card->focusOrder())
            setTabOrder(std::exchange(previous, control), control);
    }
    // With no cards left, `previous` is still the add button, which then leads straight to the
    // switch.
    setTabOrder(previous, trailingPeriodToggle);
}

QWidget *WritingStyleView::makePresetsSection(QWidget *parent)
{
    auto *presets = new QWidget(parent);
    QVBoxLayout *stack = sectionStack(*presets, 12);
    stack->addWidget(sectionTitle(u"writing_style.presets"_s, presets));
    auto *grid = new QWidget(presets);
    QGridLayout *layout = makeCardGrid(*grid);
    // Read here for the number of cards, their ids and their first texts; later texts and
    // selections come through refresh().
    const WritingStylesPageContent content
        = WritingStylesPageContent::make(model.preferences().writingStyles);
    for (qsizetype index = 0; index < content.builtIn.size(); ++index) {
        WritingStyleCard *card = makeCard(content.builtIn[index], grid);
        builtInCards.append(card);
        layout->addWidget(card, int(index / WritingStylesPageContent::columns),
            int(index % WritingStylesPageContent::columns));
    }
    stack->addWidget(grid);
    stack->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular13(), true, presets),
            u"writing_style.translation_note"_s, &QLabel::setText));
    return presets;
}

// Makes both faces of the section, the notice for an empty list and the grid of cards, in the same
// column. refresh() shows exactly one of them. The grid starts without cards, and
// placeCustomCards() fills it.
QWidget *WritingStyleView::makeCustomSection(QWidget *parent)
{
    auto *custom = new QWidget(parent);
    QVBoxLayout *stack = sectionStack(*custom, 14);
    auto *header = new QWidget(custom);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(sectionTitle(u"writing_style.custom"_s, header));
    headerRow->addStretch();
    addButton = new QPushButton(header);
    addButton->setObjectName(u"writing-style.add"_s);
    showLocalized(addButton, u"writing_style.add"_s, &QAbstractButton::setText);
    addButton->setIcon(SymbolImage::icon(u"plus"_s, palette().color(QPalette::ButtonText),
        MainPageTypography::systemFont(13), locale()));
    addButton->setFont(MainPageTypography::regular14());
    connect(addButton, &QPushButton::clicked, this, &WritingStyleView::addStyle);
    headerRow->addWidget(addButton);
    stack->addWidget(header);

    emptyCard = new SubtleFillPanel(custom);
    emptyCard->setObjectName(u"writing-style.empty"_s);
    auto *emptyStack = new QVBoxLayout(emptyCard);
    emptyStack->setContentsMargins(20, 20, 20, 20);
    emptyStack->setSpacing(6);
    emptyStack->addWidget(showLocalized(
        new QuilloTextLabel(QString(), u"slider.horizontal.3"_s, MainPageTypography::semibold14(),
            MainPageTypography::systemFont(12), emptyCard),
        u"writing_style.empty.title"_s, &QuilloTextLabel::setTitle));
    emptyStack->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular13(), true, emptyCard),
            u"writing_style.empty.detail"_s, &QLabel::setText));
    stack->addWidget(emptyCard);
    customGrid = new QWidget(custom);
    customLayout = makeCardGrid(*customGrid);
    stack->addWidget(customGrid);
    return custom;
}

QWidget *WritingStyleView::makeEnhancementsSection(QWidget *parent)
{
    auto *enhancements = new QWidget(parent);
    QVBoxLayout *stack = sectionStack(*enhancements, 12);
    stack->addWidget(makeDivider(Qt::Horizontal, enhancements));
    stack->addSpacing(8);
    stack->addWidget(sectionTitle(u"writing_style.enhancements"_s, enhancements));

    auto *card = new OutlinedPanel(10, 0.08, enhancements);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::semibold14(), false, card),
            u"writing_style.trailing_period.title"_s, &QLabel::setText));
    texts->addWidget(
        showLocalized(makePageText(QString(), MainPageTypography::regular13(), true, card),
            u"writing_style.trailing_period.detail"_s, &QLabel::setText));
    row->addLayout(texts, 1);
    trailingPeriodToggle = new SwitchToggle(card);
    trailingPeriodToggle->setObjectName(u"writing-style.remove-trailing-period"_s);
    // The switch draws no text, so it takes the title beside it as its accessible name.
    showLocalized(trailingPeriodToggle, u"writing_style.trailing_period.title"_s,
        &QWidget::setAccessibleName);
    // The button has already flipped when this runs. clicked() does not follow from setChecked(),
    // so putting the stored value back does not call the model a second time.
    connect(trailingPeriodToggle, &QAbstractButton::clicked, this, [this](bool checked) {
        model.setRemoveTrailingPeriod(checked);
        // A refused change leaves the stored value, which the switch shows.
        trailingPeriodToggle->setChecked(model.preferences().removeTrailingPeriod);
    });
    row->addWidget(trailingPeriodToggle);
    stack->addWidget(card);
    return enhancements;
}

} // namespace Quillo
