#include "Vocabulary/VocabularyPage/VocabularyTermList.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/LeadingTextAlignment.h"
#include "Views/PageBlocks/LocalizedText.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int termRowGap = 8;
constexpr int horizontalInset = 14;
constexpr int verticalInset = 12;
constexpr int spacing = 12;
constexpr int symbolWidth = 22;
// Rows made on one turn of the event loop, the first of them at once: each costs milliseconds to
// make, polish and show, so that a turn stays short also on a busy machine.
constexpr int rowsPerTurn = 4;

const QColor termRed(255, 59, 48);

// The height of a row's content, in either mode.
int rowContentHeight()
{
    const int line = std::max(QFontMetrics(MainPageTypography::regular14()).height(),
        QFontMetrics(MainPageTypography::medium13()).height() + 8);
    return std::max(line, 30);
}

// The controls of a row that Tab stops at, in the row's order.
QList<QWidget *> tabStops(const QWidget &row)
{
    QList<QWidget *> stops;
    for (QWidget *control : row.findChildren<QWidget *>()) {
        if (control->focusPolicy() & Qt::TabFocus)
            stops.append(control);
    }
    return stops;
}

QWidget *lastTabStop(const QWidget &row)
{
    const QList<QWidget *> stops = tabStops(row);
    return stops.isEmpty() ? nullptr : stops.last();
}

QHBoxLayout *makeRowLayout(QWidget *parent)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

VocabularyTermList::VocabularyTermList(QWidget *parent)
    : QWidget(parent)
    // No language mirrors the symbol: one drawing serves every row.
    , deleteIcon(SymbolImage::icon(u"trash"_s, termRed, MainPageTypography::systemFont(14),
          QLocale(L10n::localeIdentifier())))
{
    setObjectName(u"vocabulary.list"_s);
    stylePlainButtons(*this, u"edit"_s, brandBlue());
    stylePlainButtons(*this, u"delete"_s, termRed);
}

VocabularyTermList::~VocabularyTermList() = default;

VocabularyTermRowView *VocabularyTermList::row(qsizetype index) const
{
    return views.value(m_rows[index].term.id);
}

VocabularyTermEditor *VocabularyTermList::editor() const
{
    for (const VocabularyTermRow &row : m_rows) {
        if (row.isEditing)
            return views.value(row.term.id)->editor();
    }
    return nullptr;
}

VocabularyTermRowView *VocabularyTermList::makeRow(const QString &id)
{
    auto *view = new VocabularyTermRowView(id, deleteIcon, this);
    connect(view, &VocabularyTermRowView::editRequested, this,
        [this, view] { Q_EMIT editRequested(view->row().term); });
    connect(view, &VocabularyTermRowView::deleteRequested, this,
        [this, view] { Q_EMIT deleteRequested(view->row().term); });
    connect(view, &VocabularyTermRowView::editingTermChanged, this,
        &VocabularyTermList::editingTermChanged);
    connect(view, &VocabularyTermRowView::editCancelled, this, &VocabularyTermList::editCancelled);
    connect(view, &VocabularyTermRowView::editCommitted, this,
        [this, view] { Q_EMIT editCommitted(view->row().term); });
    return view;
}

void VocabularyTermList::setRows(
    const QList<VocabularyTermRow> &rows, const QString &editingTerm, bool canChange, bool canSave)
{
    QSet<QString> kept;
    for (const VocabularyTermRow &row : rows)
        kept.insert(row.term.id);
    // A row may be going inside its own button's click: it is deleted once that has returned.
    for (auto view = views.begin(); view != views.end();) {
        if (kept.contains(view.key())) {
            ++view;
            continue;
        }
        if (*view)
            retireWidget(**view);
        view = views.erase(view);
    }
    m_rows = rows;
    m_editingTerm = editingTerm;
    m_canChange = canChange;
    m_canSave = canSave;
    // Room for every row at once, so that the page scrolls as far before the last rows are made.
    const int rowCount = int(rows.size());
    setFixedHeight(rowCount == 0
            ? 0
            : rowCount * VocabularyTermRowView::rowHeight() + (rowCount - 1) * termRowGap);
    // The first rows come at once; the others only on the turns that make them, so that a change
    // of the store never makes rows too.
    makeRows(laidOut.size() < rowsPerTurn ? rowsPerTurn - int(laidOut.size()) : 0);
}

void VocabularyTermList::makeRows(int count)
{
    int made = 0;
    QList<VocabularyTermRowView *> ordered;
    for (const VocabularyTermRow &row : std::as_const(m_rows)) {
        QPointer<VocabularyTermRowView> &view = views[row.term.id];
        if (!view) {
            if (made == count) {
                views.remove(row.term.id);
                break;
            }
            view = makeRow(row.term.id);
            ++made;
        }
        view->setRow(row, m_editingTerm, m_canChange, m_canSave);
        ordered.append(view);
    }
    // The others come a few at a time on the next turns.
    if (ordered.size() < m_rows.size() && !std::exchange(moreScheduled, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                moreScheduled = false;
                makeRows(rowsPerTurn);
            },
            Qt::QueuedConnection);
    }
    if (ordered == laidOut)
        return;
    // Rows made after those on screen join them at the end; any other change places all again.
    const bool appended = ordered.size() > laidOut.size()
        && std::equal(laidOut.cbegin(), laidOut.cend(), ordered.cbegin());
    const qsizetype first = appended ? laidOut.size() : 0;
    laidOut = ordered;
    for (qsizetype index = first; index < ordered.size(); ++index) {
        place(index);
        ordered[index]->show();
    }
    // Tab goes through the rows in their order on screen, whenever each was made.
    QWidget *previous = first > 0 ? lastTabStop(*ordered[first - 1]) : nullptr;
    for (qsizetype index = first; index < ordered.size(); ++index) {
        for (QWidget *control : tabStops(*ordered[index])) {
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

void VocabularyTermList::place(qsizetype index) const
{
    const int height = VocabularyTermRowView::rowHeight();
    laidOut[index]->setGeometry(0, int(index) * (height + termRowGap), width(), height);
}

void VocabularyTermList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (qsizetype index = 0; index < laidOut.size(); ++index)
        place(index);
}

VocabularyTermRowView::VocabularyTermRowView(
    const QString &id, const QIcon &deleteIcon, QWidget *parent)
    : QWidget(parent)
    , display(new QWidget(this))
    , term(new QLabel(display))
    , count(new QLabel(display))
    , edit(showLocalized(
          new QPushButton(display), u"vocabulary.edit.action"_s, &QAbstractButton::setText))
    , remove(new QPushButton(display))
{
    setObjectName(u"vocabulary.term."_s + id);
    setFixedHeight(rowHeight());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    auto *symbol = new SymbolView(u"textformat.abc"_s, MainPageTypography::systemFont(14), this);
    symbol->setFixedWidth(symbolWidth);
    setMainPageForeground(*symbol, brandBlue());
    row->addWidget(symbol);
    row->addWidget(display, 1);

    QHBoxLayout *parts = makeRowLayout(display);
    term->setObjectName(u"vocabulary.term.text"_s);
    term->setFont(MainPageTypography::regular14());
    term->setTextFormat(Qt::PlainText);
    term->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepTextOnLeadingSide(*term, Qt::AlignVCenter);
    // Longer terms are cut at the row's end rather than widening the page.
    term->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    parts->addWidget(term, 1);
    count->setObjectName(u"vocabulary.term.characters"_s);
    count->setFont(MainPageTypography::regular11());
    QColor faint = palette().color(QPalette::WindowText);
    faint.setAlphaF(0.3f);
    setMainPageForeground(*count, faint);
    parts->addWidget(count);
    edit->setObjectName(u"vocabulary.edit"_s);
    edit->setFont(MainPageTypography::medium13());
    markPlainButton(*edit, u"edit"_s);
    connect(edit, &QPushButton::clicked, this, &VocabularyTermRowView::editRequested);
    parts->addWidget(edit);
    remove->setObjectName(u"vocabulary.delete"_s);
    remove->setIcon(deleteIcon);
    markPlainButton(*remove, u"delete"_s);
    connect(remove, &QPushButton::clicked, this, &VocabularyTermRowView::deleteRequested);
    parts->addWidget(remove);
    // The page words the count anew in the new language; the buttons' names are worded here, and
    // change with the language even where the count reads the same.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &VocabularyTermRowView::nameButtons);
}

int VocabularyTermRowView::rowHeight()
{
    return 2 * verticalInset + rowContentHeight();
}

void VocabularyTermRowView::setRow(
    const VocabularyTermRow &row, const QString &editingTerm, bool canChange, bool canSave)
{
    // A row whose term, mode and buttons stay as they are is left alone.
    if (hasRow && row == m_row && canChange == m_canChange && canSave == m_canSave)
        return;
    // Only the Edit the user chose takes the keyboard focus: a row that comes back (a search
    // cleared) with its editor open leaves it where the user is typing.
    const bool editRequestedHere = hasRow && !m_row.isEditing;
    hasRow = true;
    m_canChange = canChange;
    m_canSave = canSave;
    m_row = row;
    term->setText(row.term.term);
    term->setAccessibleName(row.term.term);
    count->setText(row.characterCount);
    edit->setEnabled(canChange);
    remove->setEnabled(canChange);
    nameButtons();
    if (row.isEditing && !m_editor) {
        m_editor = new VocabularyTermEditor(editingTerm, this);
        connect(m_editor, &VocabularyTermEditor::textChanged, this,
            &VocabularyTermRowView::editingTermChanged);
        connect(m_editor, &VocabularyTermEditor::cancelled, this,
            &VocabularyTermRowView::editCancelled);
        connect(m_editor, &VocabularyTermEditor::committed, this,
            &VocabularyTermRowView::editCommitted);
        static_cast<QHBoxLayout *>(layout())->addWidget(m_editor, 1);
        // In the row's place in the Tab order.
        QWidget *previous = remove;
        for (QWidget *control : m_editor->findChildren<QWidget *>()) {
            if (control->focusPolicy() & Qt::TabFocus)
                QWidget::setTabOrder(std::exchange(previous, control), control);
        }
        display->hide();
        m_editor->show();
        if (editRequestedHere)
            m_editor->field()->setFocus(Qt::OtherFocusReason);
    } else if (!row.isEditing && m_editor) {
        // A commit by Return arrives inside the field's own key press: the editor goes once that
        // has returned.
        const bool hadFocus = m_editor->isAncestorOf(QApplication::focusWidget());
        retireWidget(*m_editor);
        m_editor = nullptr;
        display->show();
        if (hadFocus)
            edit->setFocus(Qt::OtherFocusReason);
    }
    if (m_editor)
        m_editor->setSaveEnabled(canSave);
}

void VocabularyTermRowView::nameButtons()
{
    edit->setAccessibleName(L10n::format(u"vocabulary.edit.accessibility", {m_row.term.term}));
    remove->setAccessibleName(L10n::format(u"vocabulary.delete.accessibility", {m_row.term.term}));
}

void VocabularyTermRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, mainPageSubtleFill());
}

VocabularyTermEditor::VocabularyTermEditor(const QString &text, QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(text, this)), save(new QPushButton(this))
{
    QHBoxLayout *row = makeRowLayout(this);
    m_field->setObjectName(u"vocabulary.edit.field"_s);
    m_field->setFont(MainPageTypography::regular14());
    showLocalizedPlaceholder(m_field, u"vocabulary.edit.placeholder"_s);
    connect(m_field, &QLineEdit::textChanged, this, &VocabularyTermEditor::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &VocabularyTermEditor::committed);
    row->addWidget(m_field, 1);
    auto *cancel
        = showLocalized(new QPushButton(this), u"common.cancel"_s, &QAbstractButton::setText);
    cancel->setObjectName(u"vocabulary.edit.cancel"_s);
    stylePlainButton(*cancel, palette().color(QPalette::WindowText));
    connect(cancel, &QPushButton::clicked, this, &VocabularyTermEditor::cancelled);
    row->addWidget(cancel);
    showLocalized(save, u"vocabulary.edit.save"_s, &QAbstractButton::setText);
    save->setObjectName(u"vocabulary.edit.save"_s);
    styleProminentButton(*save);
    connect(save, &QPushButton::clicked, this, &VocabularyTermEditor::committed);
    row->addWidget(save);
}

QString VocabularyTermEditor::text() const
{
    return m_field->text();
}

void VocabularyTermEditor::setSaveEnabled(bool enabled)
{
    save->setEnabled(enabled);
}

} // namespace Quillo
