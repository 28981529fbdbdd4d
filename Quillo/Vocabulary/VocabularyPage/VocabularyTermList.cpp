#include "Vocabulary/VocabularyPage/VocabularyTermList.h"

#include "Localization/L10n.h"
#include "Views/Brand/BrandColors.h"
#include "Views/PageBlocks/MainPageColors.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/PageButtonStyle.h"
#include "Views/PageBlocks/SymbolImage.h"
#include "Views/PageBlocks/SymbolView.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int termRowGap = 8;
constexpr int horizontalInset = 14;
constexpr int verticalInset = 12;
constexpr int spacing = 12;
constexpr int symbolWidth = 22;
constexpr int trashSide = 16;

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

void paintRowBackground(QPainter &painter, const QRect &rowRect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rowRect.adjusted(0, 0, 0, -termRowGap)), 12, 12);
    painter.fillPath(shape, mainPageSubtleFill());
    painter.restore();
}

// Where the parts of a row in display mode go, leading to trailing in the row's direction.
struct RowLayout
{
    QRect symbol;
    QRect term;
    QRect count;
    QRect edit;
    QRect trash;

    static RowLayout make(
        const QRect &rowRect, Qt::LayoutDirection direction, const QString &countText)
    {
        const QRect inner = rowRect.adjusted(
            horizontalInset, verticalInset, -horizontalInset, -verticalInset - termRowGap);
        const QFontMetrics countMetrics(MainPageTypography::regular11());
        const QFontMetrics editMetrics(MainPageTypography::medium13());
        const int editWidth
            = editMetrics.horizontalAdvance(L10n::string(u"vocabulary.edit.action"));
        // Laid out left to right, then mirrored for a right-to-left row.
        int right = inner.right() + 1;
        RowLayout layout;
        layout.trash = QRect(right - trashSide, inner.top(), trashSide, inner.height());
        right -= trashSide + spacing;
        layout.edit = QRect(right - editWidth, inner.top(), editWidth, inner.height());
        right -= editWidth + spacing;
        const int countWidth = countMetrics.horizontalAdvance(countText);
        layout.count = QRect(right - countWidth, inner.top(), countWidth, inner.height());
        right -= countWidth + spacing;
        layout.symbol = QRect(inner.left(), inner.top(), symbolWidth, inner.height());
        const int termLeft = inner.left() + symbolWidth + spacing;
        layout.term = QRect(termLeft, inner.top(), std::max(0, right - termLeft), inner.height());
        if (direction == Qt::RightToLeft) {
            for (QRect *part :
                {&layout.symbol, &layout.term, &layout.count, &layout.edit, &layout.trash})
                part->moveLeft(rowRect.left() + rowRect.right() - part->right());
        }
        return layout;
    }
};

} // namespace

class VocabularyTermListModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const VocabularyTermRow &row = rows[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row.term.term;
        if (role == Qt::AccessibleDescriptionRole)
            return row.characterCount;
        return {};
    }
    void setRows(const QList<VocabularyTermRow> &newRows)
    {
        beginResetModel();
        rows = newRows;
        endResetModel();
    }

    QList<VocabularyTermRow> rows;
};

namespace {

class TermRowDelegate final : public QStyledItemDelegate
{
public:
    explicit TermRowDelegate(VocabularyTermList &list) : QStyledItemDelegate(&list), list(list) { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const int line = std::max(QFontMetrics(MainPageTypography::regular14()).height(),
            QFontMetrics(MainPageTypography::medium13()).height() + 8);
        return {0, 2 * verticalInset + std::max(line, 30) + termRowGap};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const VocabularyTermRow &row = list.rows()[index.row()];
        paintRowBackground(*painter, option.rect);
        if (row.isEditing)
            return;
        const RowLayout layout = RowLayout::make(option.rect, option.direction, row.characterCount);
        const QLocale locale = list.locale();
        SymbolImage::draw(*painter, u"textformat.abc", layout.symbol, brandBlue(),
            MainPageTypography::systemFont(14), locale);
        const QColor text = option.palette.color(QPalette::WindowText);
        const Qt::Alignment leading = Qt::AlignVCenter
            | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        painter->save();
        painter->setFont(MainPageTypography::regular14());
        painter->setPen(text);
        painter->drawText(layout.term, int(leading),
            QFontMetrics(MainPageTypography::regular14())
                .elidedText(row.term.term, Qt::ElideRight, layout.term.width()));
        painter->setFont(MainPageTypography::regular11());
        painter->setPen(withAlpha(text, 0.3f));
        painter->drawText(layout.count, Qt::AlignCenter, row.characterCount);
        const bool enabled = list.canChange();
        painter->setFont(MainPageTypography::medium13());
        painter->setPen(enabled ? brandBlue() : withAlpha(text, 0.3f));
        painter->drawText(layout.edit, Qt::AlignCenter, L10n::string(u"vocabulary.edit.action"));
        painter->restore();
        const QColor red(255, 59, 48);
        SymbolImage::draw(*painter, u"trash", layout.trash, enabled ? red : withAlpha(red, 0.35f),
            MainPageTypography::systemFont(14), locale);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !list.canChange())
            return false;
        const VocabularyTermRow &row = list.rows()[index.row()];
        if (row.isEditing)
            return false;
        const RowLayout layout = RowLayout::make(option.rect, option.direction, row.characterCount);
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (layout.edit.contains(at)) {
            Q_EMIT list.editRequested(row.term);
            return true;
        }
        if (layout.trash.contains(at)) {
            Q_EMIT list.deleteRequested(row.term);
            return true;
        }
        return false;
    }

private:
    VocabularyTermList &list;
};

} // namespace

VocabularyTermList::VocabularyTermList(QWidget *parent)
    : QListView(parent), model(new VocabularyTermListModel(this))
{
    setObjectName(u"vocabulary.list"_s);
    setModel(model);
    setItemDelegate(new TermRowDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As tall as its rows: the page scrolls, and only the rows in view are painted.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
}

VocabularyTermList::~VocabularyTermList() = default;

const QList<VocabularyTermRow> &VocabularyTermList::rows() const
{
    return model->rows;
}

void VocabularyTermList::setRows(
    const QList<VocabularyTermRow> &rows, const QString &editingTerm, bool canChange, bool canSave)
{
    m_canChange = canChange;
    if (rows != model->rows) {
        if (m_editor) {
            // A commit by Return arrives inside the field's own key press: the editor goes once
            // that has returned.
            m_editor->hide();
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        model->setRows(rows);
        setFixedHeight(rows.isEmpty() ? 0 : sizeHintForRow(0) * int(rows.size()));
        placeEditor(editingTerm);
    }
    if (m_editor)
        m_editor->setSaveEnabled(canSave);
    viewport()->update();
}

void VocabularyTermList::placeEditor(const QString &editingTerm)
{
    for (int row = 0; row < model->rows.size(); ++row) {
        if (!model->rows[row].isEditing)
            continue;
        const PersonalVocabularyTerm term = model->rows[row].term;
        m_editor = new VocabularyTermEditor(editingTerm);
        m_editor->setObjectName(u"vocabulary.term."_s + term.id);
        connect(m_editor, &VocabularyTermEditor::textChanged, this,
            &VocabularyTermList::editingTermChanged);
        connect(
            m_editor, &VocabularyTermEditor::cancelled, this, &VocabularyTermList::editCancelled);
        connect(m_editor, &VocabularyTermEditor::committed, this,
            [this, term] { Q_EMIT editCommitted(term); });
        setIndexWidget(model->index(row), m_editor);
        return;
    }
}

QRect VocabularyTermList::editButtonRect(int row) const
{
    return RowLayout::make(
        visualRect(model->index(row)), layoutDirection(), model->rows[row].characterCount)
        .edit;
}

QRect VocabularyTermList::deleteButtonRect(int row) const
{
    return RowLayout::make(
        visualRect(model->index(row)), layoutDirection(), model->rows[row].characterCount)
        .trash;
}

VocabularyTermEditor::VocabularyTermEditor(const QString &text, QWidget *parent)
    : QWidget(parent), field(new QLineEdit(text, this)), save(new QPushButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        horizontalInset, verticalInset - 4, horizontalInset, verticalInset - 4 + termRowGap);
    row->setSpacing(spacing);
    auto *symbol = new SymbolView(u"textformat.abc"_s, MainPageTypography::systemFont(14), this);
    symbol->setFixedWidth(symbolWidth);
    setMainPageForeground(*symbol, brandBlue());
    row->addWidget(symbol);
    field->setObjectName(u"vocabulary.edit.field"_s);
    field->setFont(MainPageTypography::regular14());
    field->setPlaceholderText(L10n::string(u"vocabulary.edit.placeholder"));
    connect(field, &QLineEdit::textChanged, this, &VocabularyTermEditor::textChanged);
    connect(field, &QLineEdit::returnPressed, this, &VocabularyTermEditor::committed);
    row->addWidget(field, 1);
    auto *cancel = new QPushButton(L10n::string(u"common.cancel"), this);
    cancel->setObjectName(u"vocabulary.edit.cancel"_s);
    stylePlainButton(*cancel, palette().color(QPalette::WindowText));
    connect(cancel, &QPushButton::clicked, this, &VocabularyTermEditor::cancelled);
    row->addWidget(cancel);
    save->setText(L10n::string(u"vocabulary.edit.save"));
    save->setObjectName(u"vocabulary.edit.save"_s);
    styleProminentButton(*save);
    connect(save, &QPushButton::clicked, this, &VocabularyTermEditor::committed);
    row->addWidget(save);
}

QString VocabularyTermEditor::text() const
{
    return field->text();
}

void VocabularyTermEditor::setSaveEnabled(bool enabled)
{
    save->setEnabled(enabled);
}

void VocabularyTermEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRowBackground(painter, rect());
}

} // namespace Quillo
