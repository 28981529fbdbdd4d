/*
 * Shows the terms found for an import in a window-modal sheet where the user ticks the ones to
 * add. The ticks live in m_selection; refresh evaluates them against the store's present state and
 * hands the result to the list model, the chips, the buttons and the status line. The delegate
 * paints rows from that result and sends clicks and Space back to setSelected, which refreshes
 * again. Confirming starts the import in the store, whose signals bring progress, errors and the
 * final summary back. The sheet does not close itself: it emits completed or cancelled and leaves
 * the rest to its owner.
 */
#include "Vocabulary/VocabularyPage/PersonalVocabularyImportPreviewView.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/PageBlocks/AccessibleHeading.h"
#include "Views/PageBlocks/ActivityIndicator.h"
#include "Views/PageBlocks/CaptionCapsule.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/QuilloTextLabel.h"
#include "Views/WindowScope/AppFocusScope.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

using Status = PersonalVocabularyImportCandidateStatus;

// The space below each card. It is part of the row's height: sizeHint adds it and the delegate's
// layout takes it off again, so both must use this value.
constexpr int previewRowGap = 7;

QString statusText(Status status)
{
    switch (status) {
    case Status::available:
        return L10n::string(u"vocabulary.import.status.available");
    case Status::existing:
        return L10n::string(u"vocabulary.import.status.existing");
    case Status::sourceDuplicate:
        return L10n::string(u"vocabulary.import.status.duplicate");
    case Status::invalid:
        return L10n::string(u"vocabulary.import.status.invalid");
    }
    // The switch has no default, so the compiler can warn when a new status has no case. Reaching
    // this line is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

QString sourceLabel(PersonalVocabularyImportSource source)
{
    switch (source) {
    case PersonalVocabularyImportSource::csv:
        return L10n::string(u"vocabulary.import.source.csv");
    case PersonalVocabularyImportSource::txt:
        return L10n::string(u"vocabulary.import.source.txt");
    case PersonalVocabularyImportSource::contacts:
        return L10n::string(u"vocabulary.import.source.contacts");
    }
    Q_UNREACHABLE();
    return {};
}

// Fills a text that takes two numbers, in the order given, such as a count and its limit.
QString pair(QStringView key, std::int64_t first, std::int64_t second)
{
    return L10n::format(key, {vocabularyNumber(first), vocabularyNumber(second)});
}

} // namespace

// The candidates of the preview with the status and tick each shows; checkable where it can be
// imported and no import runs.
class VocabularyCandidateListModel final : public QAbstractListModel
{
public:
    // The preview is held by reference and not copied, so it must outlive the model's use of it.
    // The content starts empty until the first setContent.
    VocabularyCandidateListModel(const PersonalVocabularyImportPreview &preview, QObject *parent)
        : QAbstractListModel(parent), preview(preview)
    { }

    int rowCount(const QModelIndex &parent) const override
    {
        // A flat list: only the invisible root has rows. Their number comes from the preview,
        // which does not change, so rows are never inserted or removed.
        return parent.isValid() ? 0 : int(preview.candidates.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The rows exist before the first content does. Until then displayStatus is empty, and
        // this check keeps the lookups below from reading past its end.
        if (!index.isValid() || index.row() >= content.displayStatus.size())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return preview.candidates[index.row()].term;
        case Qt::CheckStateRole:
            return content.isTicked[index.row()] ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            // The status is painted by the delegate and not offered as display text, so the
            // tooltip and the accessible description carry it as well.
            return statusText(content.displayStatus[index.row()]);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // No row is ever selectable, since choosing a term means ticking it. A row that cannot be
        // toggled is not enabled either.
        if (isCheckable(index.row()))
            return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        return Qt::ItemNeverHasChildren;
    }
    bool isCheckable(int row) const
    {
        return row < content.displayStatus.size() && content.canToggle
            && content.displayStatus[row] == Status::available;
    }
    // Replaces the whole content and reports every row as changed in every role. As the model is
    // not reset, the list keeps its scroll position and current row after each tick.
    void setContent(const VocabularyImportSheetContent &newContent)
    {
        content = newContent;
        // Without candidates there is no first or last row to name in the signal.
        if (!preview.candidates.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(preview.candidates.size()) - 1));
    }

    // Both fields are public because the delegate reads them directly while it measures and
    // paints.
    const PersonalVocabularyImportPreview &preview;
    VocabularyImportSheetContent content;
};

// Where the parts of one candidate's row go.
struct CandidateRowLayout
{
    QRect card;
    QRect box;
    QRect term;
    QRect status;
};

// Draws the candidates' rows and ticks them by click and Space.
class VocabularyCandidateRowDelegate final : public QStyledItemDelegate
{
public:
    VocabularyCandidateRowDelegate(
        VocabularyCandidateListModel &model, PersonalVocabularyImportPreviewView &sheet)
        : QStyledItemDelegate(&sheet), model(model), sheet(sheet)
    { }

    // The row at `row` drawn in `rect` by `widget`.
    CandidateRowLayout layout(
        const QRect &rect, Qt::LayoutDirection direction, const QWidget *widget, int row) const
    {
        // In a left-to-right row at x 0 that is 600 wide, the inner area runs from 12 and is 576
        // wide. With a box of 16 and a status of 50, the term starts at 12 + 16 + 10 = 38 and is
        // 576 - 26 - 60 = 490 wide. Painting and the selectable label both use this calculation,
        // so the label lies exactly over the drawn term.
        CandidateRowLayout parts;
        parts.card = rect.adjusted(0, 0, 0, -previewRowGap);
        const QRect inner = parts.card.adjusted(12, 9, -12, -9);
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QSize boxSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget));
        parts.box
            = QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignVCenter, boxSize, inner);
        // Measured in the font that paint uses for the status. The lookup has no bounds check, so
        // the content must have been set before a row is laid out.
        const int statusWidth
            = QFontMetrics(MainPageTypography::regular11())
                  .horizontalAdvance(statusText(model.content.displayStatus[row]));
        parts.status = QStyle::alignedRect(direction, Qt::AlignTrailing | Qt::AlignVCenter,
            QSize(statusWidth, inner.height()), inner);
        // alignedRect mirrors the box and the status by itself, but adjusted works on plain left
        // and right edges, so the two margins are swapped by hand.
        parts.term = direction == Qt::RightToLeft
            ? inner.adjusted(statusWidth + 10, 0, -(boxSize.width() + 10), 0)
            : inner.adjusted(boxSize.width() + 10, 0, -(statusWidth + 10), 0);
        return parts;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The inverse of the delegate's layout: for a text height of 17 the row is 9 + 17 + 9 + 7
        // = 42 high, the card 35 and the inner area 17 again. The height is the same for each row,
        // which setUniformItemSizes relies on. The width can be 0 because a vertical list
        // stretches its rows to the viewport.
        return {0, 9 + QFontMetrics(MainPageTypography::regular14()).height() + 9 + previewRowGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const int row = index.row();
        const CandidateRowLayout parts = layout(option.rect, option.direction, option.widget, row);
        // Saved and restored so that antialiasing stays limited to the rounded card and does not
        // affect the focus mark and the checkbox.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(parts.card), 10, 10);
        painter->fillPath(shape, mainPageSubtleFill());
        painter->restore();
        // The row Space ticks, while the list has the keyboard's focus.
        if (option.widget && option.state.testFlag(QStyle::State_HasFocus))
            SidebarFocusAppearance::draw(*painter, *option.widget, parts.card);

        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        QStyleOptionButton box;
        box.direction = option.direction;
        box.palette = option.palette;
        box.rect = parts.box;
        // The enabled look and the tick are set separately, so a ticked row still shows its tick
        // while it cannot be changed.
        box.state = model.isCheckable(row) ? QStyle::State_Enabled : QStyle::State_None;
        box.state |= model.content.isTicked[row] ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

        const Status status = model.content.displayStatus[row];
        QColor text = option.palette.color(QPalette::WindowText);
        painter->save();
        // The row under the pointer shows its term in a label that can be selected.
        if (row != sheet.selectableRow()) {
            // A term too long for the space between box and status ends in an ellipsis; without it
            // the text would be cut off at no clear point.
            painter->setFont(MainPageTypography::regular14());
            painter->setPen(text);
            painter->drawText(parts.term,
                int(Qt::AlignVCenter
                    | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)),
                QFontMetrics(MainPageTypography::regular14())
                    .elidedText(
                        model.preview.candidates[row].term, Qt::ElideRight, parts.term.width()));
        }
        // The colour is shared with the term, so it may only be faded after the term has been
        // drawn.
        text.setAlphaF(status == Status::available ? 0.55f : 0.3f);
        painter->setFont(MainPageTypography::regular11());
        painter->setPen(text);
        painter->drawText(parts.status, Qt::AlignCenter, statusText(status));
        painter->restore();
    }

    // Ticks without opening an editor. A click counts on release and anywhere the row receives it,
    // not just on the box. Returning false leaves the event unhandled here, so other keys keep
    // their usual effect in the list.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
        const QModelIndex &index) override
    {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool space = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if ((!click && !space) || !model.isCheckable(index.row()))
            return false;
        // setSelected refreshes the sheet and replaces the model's content before it returns, so
        // the old tick is read first, as an argument.
        sheet.setSelected(index.row(), !model.content.isTicked[index.row()]);
        return true;
    }

private:
    VocabularyCandidateListModel &model;
    PersonalVocabularyImportPreviewView &sheet;
};

// Several members are built from earlier ones: the model from m_selection, termLabel from the
// list's viewport, the delegate from the model. C++ initializes members in the order the class
// declares them, not in the order written here, so the declaration must keep those dependencies.
PersonalVocabularyImportPreviewView::PersonalVocabularyImportPreviewView(
    PersonalVocabularyStore &store, PersonalVocabularyImportPreview preview, QWidget *parent)
    : QDialog(parent)
    , store(store)
    , m_selection(std::move(preview))
    , selectedChip(new CaptionCapsule(7, this))
    , termsChip(new CaptionCapsule(7, this))
    , charactersChip(new CaptionCapsule(7, this))
    , summary(new QLabel(this))
    , selectAllButton(showLocalized(
          new QPushButton(this), u"vocabulary.import.select_all"_s, &QAbstractButton::setText))
    , selectNoneButton(showLocalized(
          new QPushButton(this), u"vocabulary.import.select_none"_s, &QAbstractButton::setText))
    , model(new VocabularyCandidateListModel(m_selection.preview(), this))
    , list(new QListView(this))
    , termLabel(new QLabel(list->viewport()))
    , delegate(new VocabularyCandidateRowDelegate(*model, *this))
    , statusLine(new QuilloTextLabel(QString(), QString(), MainPageTypography::regular13(),
          MainPageTypography::systemFont(13), this))
    , importing(new ActivityIndicator(14, this))
    , cancelButton(
          showLocalized(new QPushButton(this), u"common.cancel"_s, &QAbstractButton::setText))
    , confirmButton(new QPushButton(this))
{
    setObjectName(u"vocabulary.import.preview"_s);
    showLocalized(this, u"vocabulary.import.preview_title"_s, &QWidget::setWindowTitle);
    // Blocks the window the sheet belongs to, while unrelated windows of the application stay
    // usable.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(620, 480);
    new AppFocusScope(this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    auto *title = new QLabel(this);
    title->setFont(MainPageTypography::semibold22());
    title->setObjectName(u"vocabulary.import.title"_s);
    header->addWidget(title);
    auto *source = new QLabel(this);
    source->setObjectName(u"vocabulary.import.source"_s);
    source->setFont(MainPageTypography::regular13());
    source->setForegroundRole(QPalette::PlaceholderText);
    source->setWordWrap(true);
    header->addWidget(source);
    stack->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(12);
    selectedChip->setObjectName(u"vocabulary.import.selected"_s);
    termsChip->setObjectName(u"vocabulary.import.resulting_terms"_s);
    charactersChip->setObjectName(u"vocabulary.import.resulting_characters"_s);
    for (QLabel *chip : {selectedChip, termsChip, charactersChip})
        chips->addWidget(chip);
    chips->addStretch();
    stack->addLayout(chips);

    auto *selectionBar = new QHBoxLayout;
    summary->setObjectName(u"vocabulary.import.summary"_s);
    summary->setFont(MainPageTypography::regular11());
    summary->setForegroundRole(QPalette::PlaceholderText);
    selectionBar->addWidget(summary);
    selectionBar->addStretch();
    selectAllButton->setObjectName(u"vocabulary.import.select_all"_s);
    selectNoneButton->setObjectName(u"vocabulary.import.select_none"_s);
    for (QPushButton *button : {selectAllButton, selectNoneButton}) {
        stylePlainButton(*button, palette().color(QPalette::Highlight));
        selectionBar->addWidget(button);
    }
    connect(selectAllButton, &QPushButton::clicked, this,
        &PersonalVocabularyImportPreviewView::selectAll);
    connect(selectNoneButton, &QPushButton::clicked, this,
        &PersonalVocabularyImportPreviewView::selectNone);
    stack->addLayout(selectionBar);

    list->setObjectName(u"vocabulary.import.candidates"_s);
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    // Turns off selection but not the current row, which the arrow keys still move and which Space
    // and Copy act on.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // No editor opens in a row. Ticking is not affected, because the list still offers clicks and
    // keys to the delegate's editorEvent.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*list);
    // The list may measure one row and use its height for all. This holds only while sizeHint
    // ignores the row.
    list->setUniformItemSizes(true);
    list->viewport()->setAutoFillBackground(false);
    // Without tracking, move events come only while a button is held, and eventFilter could not
    // follow the hovering pointer.
    list->viewport()->setMouseTracking(true);
    // Two filters are needed: mouse events arrive at the viewport, key presses at the list itself.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    termLabel->setObjectName(u"vocabulary.import.candidate.text"_s);
    termLabel->setFont(MainPageTypography::regular14());
    // A term that contains angle brackets is shown as written instead of being taken for rich
    // text.
    termLabel->setTextFormat(Qt::PlainText);
    termLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepTextOnLeadingSide(*termLabel, Qt::AlignVCenter);
    termLabel->hide();
    // One label serves all rows and has a fixed place in the viewport. Scrolling moves the rows
    // beneath it, so it is hidden until the pointer moves again.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { showSelectableTerm(-1); });
    // The stretch gives the list the extra height when the sheet grows.
    stack->addWidget(list, 1);

    statusLine->setObjectName(u"vocabulary.import.status"_s);
    stack->addWidget(statusLine);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(importing);
    cancelButton->setObjectName(u"vocabulary.import.cancel"_s);
    // Joins the click straight to the signal. It does not pass through reject, so what holds it
    // back is refresh disabling the button.
    connect(
        cancelButton, &QPushButton::clicked, this, &PersonalVocabularyImportPreviewView::cancelled);
    actions->addWidget(cancelButton);
    confirmButton->setObjectName(u"vocabulary.import.confirm"_s);
    styleProminentButton(*confirmButton);
    connect(
        confirmButton, &QPushButton::clicked, this, &PersonalVocabularyImportPreviewView::confirm);
    actions->addWidget(confirmButton);
    stack->addLayout(actions);
    // No key is given to the sheet's buttons, so none is the dialog's default: Return in the list
    // ticks nothing, and presses a button only while it has the focus.
    for (QPushButton *button : {selectAllButton, selectNoneButton, cancelButton, confirmButton})
        button->setAutoDefault(false);

    // Any of these changes can alter what may be ticked or confirmed, so all lead to the same full
    // refresh.
    for (const auto signal :
        {&PersonalVocabularyStore::itemsChanged, &PersonalVocabularyStore::isMutatingChanged,
            &PersonalVocabularyStore::isRefreshingChanged, &PersonalVocabularyStore::errorChanged})
        connect(&store, signal, this, &PersonalVocabularyImportPreviewView::refresh);
    // The signal also fires when the summary is cleared; completed is emitted only if there is
    // one. The member is named through this because the constructor's parameter has the same name
    // and is not captured.
    connect(&store, &PersonalVocabularyStore::lastImportSummaryChanged, this, [this] {
        if (const auto &finished = this->store.lastImportSummary())
            Q_EMIT completed(*finished);
    });
    // Sets the texts that depend on the language and then refreshes the counts and statuses. The
    // two labels are captured as pointers by value and belong to the sheet, so they are still
    // there when the connection below calls this later.
    const auto localize = [this, title, source] {
        title->setText(L10n::string(u"vocabulary.import.preview_title"));
        markAsAccessibleHeading(*title, title->text());
        source->setText(L10n::format(
            u"vocabulary.import.preview_detail", {sourceLabel(m_selection.preview().source)}));
        refresh();
    };
    // The open sheet follows the interface language in place, with its ticks, scroll position and
    // focus.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        [this, localize] {
            localize();
            // The rows' status texts take another width: the pointer's next move places the
            // selectable term again.
            showSelectableTerm(-1);
            // Longer texts widen the sheet, as they would have on opening it; the layout measures
            // the new texts first.
            layout()->activate();
            // Grows the sheet but never shrinks it: 620 by 480 with a hint of 700 by 460 becomes
            // 700 by 480.
            resize(size().expandedTo(sizeHint()));
        });
    // Must come last: it fills the model and the widgets for the first time, and refresh touches
    // nearly all of them.
    localize();
}

PersonalVocabularyImportPreviewView::~PersonalVocabularyImportPreviewView() = default;

void PersonalVocabularyImportPreviewView::selectAll()
{
    // Uses the store's items as they are now, which may differ from those at the time the sheet
    // was opened.
    m_selection.selectAll(store.items());
    refresh();
}

void PersonalVocabularyImportPreviewView::selectNone()
{
    m_selection.selectNone();
    refresh();
}

void PersonalVocabularyImportPreviewView::setSelected(qsizetype row, bool selected)
{
    // The selection knows candidates by id, so the row is translated here. The row must be valid;
    // it is not checked.
    m_selection.setSelected(m_selection.preview().candidates[row].id, selected);
    refresh();
}

void PersonalVocabularyImportPreviewView::confirm()
{
    // Checks again besides the disabled button, so a direct call cannot start an import that the
    // last refresh ruled out.
    if (!m_content.canConfirm)
        return;
    // Only starts the import. The sheet stays open, follows it through the store's signals, and an
    // error leaves the ticks in place for another try.
    store.importTerms(m_selection.selectedCandidates(store.items()));
}

// Moves the selectable label onto a row, or hides it for -1. The row is recorded first because the
// delegate leaves out the term of the selectable row when it paints.
void PersonalVocabularyImportPreviewView::showSelectableTerm(int row)
{
    m_selectableRow = row;
    if (row < 0) {
        termLabel->hide();
    } else {
        // visualRect is in viewport coordinates and the label is a child of the viewport, so the
        // term's rectangle can be used as it is.
        const CandidateRowLayout parts = delegate->layout(
            list->visualRect(model->index(row)), list->layoutDirection(), list, row);
        termLabel->setText(m_selection.preview().candidates[row].term);
        termLabel->setGeometry(parts.term);
        termLabel->show();
    }
    // Repaints all visible rows, as two are affected: the former row must draw its term again and
    // the new one must stop drawing it under the label.
    list->viewport()->update();
}

bool PersonalVocabularyImportPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)
        && list->currentIndex().isValid()) {
        // Copies the full term of the current row, even where the row shows it shortened.
        // Returning true keeps the list from handling the key as well.
        QGuiApplication::clipboard()->setText(
            m_selection.preview().candidates[list->currentIndex().row()].term);
        return true;
    }
    if (watched == list->viewport()) {
        // A selection being made stays where it is.
        const bool selecting = termLabel->hasSelectedText();
        if (event->type() == QEvent::MouseMove && !selecting) {
            // Below the last row the index is invalid and its row is -1, which hides the label.
            const QModelIndex under
                = list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // Moves within the same row change nothing, so the label is not placed again for each
            // pixel.
            if (under.row() != m_selectableRow)
                showSelectableTerm(under.row());
        } else if (event->type() == QEvent::Leave && !selecting) {
            // Entering the label does not trigger this, since Qt sends a widget no Leave when the
            // pointer passes to one of its children.
            showSelectableTerm(-1);
        }
    }
    // The mouse events are only observed here and go on to the list, which needs them for ticking.
    return QDialog::eventFilter(watched, event);
}

// Escape and the window's close button end here. The base class is not called, so the sheet stays
// visible until its owner closes it, and during a running import the request is ignored.
void PersonalVocabularyImportPreviewView::reject()
{
    if (!store.isMutating())
        Q_EMIT cancelled();
}

// Rebuilds everything shown from the selection and the store, whatever has changed. It can be
// called at any time after construction, and the order of the store's signals does not matter.
void PersonalVocabularyImportPreviewView::refresh()
{
    // Evaluated once and kept, so the rows, the chips, the buttons and the later check in confirm
    // all rest on the same result.
    m_content = m_selection.evaluate({store.items(), store.totalCharacterCount(),
        store.isMutating(), store.isRefreshing(), store.error()});
    model->setContent(m_content);
    selectedChip->setText(pair(
        u"vocabulary.import.selected", m_content.selectedCount, m_content.selectedCharacterCount));
    // Shown against the standard limits, as the chip for the characters is, not against limits
    // read from a snapshot.
    termsChip->setText(pair(u"vocabulary.import.resulting_terms", m_content.resultingTermCount,
        PersonalVocabularyLimits::standardMaxTerms));
    charactersChip->setText(pair(u"vocabulary.import.resulting_characters",
        m_content.resultingCharacterCount, PersonalVocabularyLimits::standardMaxTotalCharacters));
    summary->setText(pair(
        u"vocabulary.import.candidate_summary", m_content.importableCount, m_content.otherCount));
    // The list is read by the line that heads it.
    list->setAccessibleName(summary->text());
    selectAllButton->setEnabled(m_content.canSelectAll);
    selectNoneButton->setEnabled(m_content.canSelectNone);
    cancelButton->setEnabled(m_content.canCancel);
    confirmButton->setEnabled(m_content.canConfirm);
    confirmButton->setText(store.isMutating() ? L10n::string(u"vocabulary.import.importing")
                                              : L10n::string(u"vocabulary.import.confirm"));

    importing->setVisible(store.isMutating());

    // Errors and an exceeded limit get the warning sign and colour; having no candidates is only a
    // quiet note.
    const bool warning = m_content.statusLine == VocabularyImportStatusLine::storeError
        || m_content.statusLine == VocabularyImportStatusLine::selectionLimit;
    switch (m_content.statusLine) {
    case VocabularyImportStatusLine::none:
        statusLine->setTitle(QString());
        break;
    case VocabularyImportStatusLine::storeError:
        // The dereference needs an error to be present. The status line was derived from this same
        // store error at the top of the function.
        statusLine->setTitle(localizedDescription(*store.error()));
        break;
    case VocabularyImportStatusLine::selectionLimit:
        statusLine->setTitle(L10n::string(u"vocabulary.import.error.selection_limit"));
        break;
    case VocabularyImportStatusLine::noCandidates:
        statusLine->setTitle(L10n::string(u"vocabulary.import.no_candidates"));
        break;
    }
    // An empty name clears the sign that an earlier warning may have left.
    statusLine->setSystemImage(warning ? u"exclamationmark.triangle.fill"_s : QString());
    setMainPageForeground(
        *statusLine, warning ? mainPageWarningColor() : palette().color(QPalette::PlaceholderText));
    // Hidden when there is nothing to say, so the layout gives its space to the list.
    statusLine->setVisible(m_content.statusLine != VocabularyImportStatusLine::none);
}

} // namespace Quillo
