/*
 * Shows a long list with few widgets by keeping a flat list of items, each with a top and a
 * height, apart from the widgets in `shown`, which is keyed by item index. `applyReplacement`
 * carries widgets over to newly built items, `placeItems` turns heights into tops and the scroll
 * range, and `showItemsInView` makes, measures and places what the view needs; scrolling, resizing
 * and focus changes inside the list lead there too. Measuring can change heights and so tops,
 * which is why some steps repeat up to a limit. Cards and dividers are painted from the items
 * alone.
 */
#include "History/HistoryPage/HistoryListView.h"

#include "History/HistoryPage/HistoryRow.h"
#include "History/TranscriptionRecord.h"
#include "Views/PageBlocks/FocusedControlInView.h"
#include "Views/PageBlocks/MainPageCard.h"
#include "Views/PageBlocks/MainPageScrollViewConfiguration.h"
#include "Views/PageBlocks/MainPageTypography.h"
#include "Views/PageBlocks/RetiredWidget.h"
#include "Views/WindowScope/SidebarFocusAppearance.h"

#include <QApplication>

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr int sectionSpacing = 26;
constexpr int titleSpacing = 12;
constexpr int dividerHeight = 1;
constexpr int dividerInset = 16;

} // namespace

HistoryListView::HistoryListView(QWidget *parent)
    : QAbstractScrollArea(parent)
    // A row of one line of text and its captions line.
    , estimatedRowHeight(16 + QFontMetrics(MainPageTypography::body()).lineSpacing() + 6
          + QFontMetrics(MainPageTypography::caption()).lineSpacing() + 16)
    , titleHeight(QFontMetrics(MainPageTypography::sectionTitle()).height())
    , menu(new QMenu(this))
{
    menu->setObjectName(u"history.record.menu"_s);
    // Its items have run by now (a chosen one runs as the menu hides): what came meanwhile shows.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (replacement)
            nextReplacement.schedule();
    });
    setObjectName(u"history.list"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MainPageScrollViewConfiguration::apply(*this);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    FocusedControlInView::keep(*this);
    // The list's own stop, for scrolling with the keys.
    setFocusPolicy(Qt::StrongFocus);
    // The rows around a newly focused one are made at once, before the next Tab.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && viewport()->isAncestorOf(now))
            showItemsInView();
    });
}

void HistoryListView::setSections(
    QList<HistoryDaySection> newSections, const HistoryCalendar &newCalendar)
{
    // Sections still waiting are overwritten here, so only the newest ones are applied.
    replacement = Replacement {std::move(newSections), newCalendar};
    if (reportingRows > 0 || menu->isVisible())
        nextReplacement.schedule();
    else
        applyReplacement();
}

void HistoryListView::replaceSections()
{
    // The menu's rows stay until it closes.
    if (!menu->isVisible())
        applyReplacement();
}

void HistoryListView::applyReplacement()
{
    // A scheduled turn finds nothing to do when a later `setSections` has already applied its
    // sections directly.
    if (!replacement)
        return;
    // What is shown stays shown by the same widgets, found by what they show: a row by its
    // record's id, a title by its day. So a focused button or a selected text in a row whose
    // record did not change survives, and a row that changed is updated in place.
    QHash<QUuid, HistoryRow *> rows;
    QHash<QDate, QLabel *> titles;
    QHash<QUuid, int> measuredHeights;
    QWidget *focused = QApplication::focusWidget();
    if (focused && !viewport()->isAncestorOf(focused))
        focused = nullptr;
    std::optional<QUuid> focusedRecord;
    // Where the focused row stood in the view, and the records around it, nearest first: the
    // ones after it, then the ones before it.
    int focusedOffset = 0;
    QList<QUuid> around;
    // Reads `shown`, the old `items` and the old `sections` together, so it must run before any of
    // them is replaced: the indices mean something else afterwards.
    for (const auto &[index, widget] : shown) {
        const Item &item = items[index];
        if (item.row < 0) {
            titles.insert(sections[item.section].date, static_cast<QLabel *>(widget));
            continue;
        }
        rows.insert(recordAt(item)->id, static_cast<HistoryRow *>(widget));
        if (focused && widget->isAncestorOf(focused)) {
            focusedRecord = recordAt(item)->id;
            focusedOffset = item.top - verticalScrollBar()->value();
        }
    }
    QList<QUuid> before;
    bool passedFocused = false;
    // For records A to E with the focus in C, `around` collects D, E and `before` collects B, A;
    // joined they give D, E, B, A. Without a focused row the order goes unused.
    for (const Item &item : std::as_const(items)) {
        if (item.row < 0)
            continue;
        const QUuid id = recordAt(item)->id;
        // Measured heights are handed on to the new items, so rows out of view keep their size
        // instead of falling back to the estimate.
        if (item.measured)
            measuredHeights.insert(id, item.height);
        if (id == focusedRecord)
            passedFocused = true;
        else if (passedFocused)
            around.append(id);
        else
            before.prepend(id);
    }
    around += before;
    shown.clear();
    sections = std::move(replacement->sections);
    calendar = replacement->calendar;
    replacement.reset();
    rebuildItems();
    QHash<QUuid, qsizetype> itemOfRecord;
    for (qsizetype index = 0; index < items.size(); ++index) {
        Item &item = items[index];
        if (item.row < 0) {
            const HistoryDaySection &section = sections[item.section];
            // Taking a widget out of its hash marks it as reused; what is left in `titles` and
            // `rows` at the end is retired. The text is set again because the day that was today
            // may be yesterday by now.
            if (QLabel *title = titles.take(section.date)) {
                title->setText(calendarTexts().dayTitle(section.date));
                shown[index] = title;
            }
            continue;
        }
        const HistoryPageRow &row = sections[item.section].rows[item.row];
        itemOfRecord.insert(row.record->id, index);
        if (const auto height = measuredHeights.constFind(row.record->id);
            height != measuredHeights.cend()) {
            item.height = *height;
            item.measured = true;
        }
        if (HistoryRow *widget = rows.take(row.record->id)) {
            widget->setContent(row.record, rowContent(row));
            shown[index] = widget;
        }
    }
    // `rebuildItems` placed the rows by their estimates; the carried heights move the tops again,
    // and the scroll position below is computed from them.
    placeItems();
    // The focused row stays where it was in the view, also when newer records came above it;
    // when it went, the focus goes to the row after it, or before it at the end.
    std::optional<qsizetype> focusTarget;
    const bool focusStays = focusedRecord && itemOfRecord.contains(*focusedRecord);
    if (focusStays) {
        // A row at 500 with the view scrolled to 300 has offset 200. If 120 pixels of newer rows
        // come above it, its top is 620 and the view scrolls to 420, which leaves it at 200.
        verticalScrollBar()->setValue(items[itemOfRecord[*focusedRecord]].top - focusedOffset);
    } else if (focusedRecord) {
        for (const QUuid &id : std::as_const(around)) {
            if (const auto found = itemOfRecord.constFind(id); found != itemOfRecord.cend()) {
                focusTarget = *found;
                break;
            }
        }
    }
    // Called even if the scroll value did not change, as the new items still need widgets. Passing
    // the target gives it one outside the view too, for the lookup in `shown` below.
    showItemsInView(focusTarget);
    // Rows made in view are measured, which may move the focused one again: a few rounds settle
    // it.
    for (int round = 0; focusStays && round < 4; ++round) {
        const int wanted = items[itemOfRecord[*focusedRecord]].top - focusedOffset;
        if (verticalScrollBar()->value() == wanted)
            break;
        verticalScrollBar()->setValue(wanted);
    }
    if (focusTarget) {
        auto *row = static_cast<HistoryRow *>(shown.at(*focusTarget));
        const QList<QWidget *> order = row->focusOrder();
        QWidget *same = nullptr;
        // The matching control is found by object name, and one hidden in the new row does not
        // count. Failing that, the last control in the row's focus order gets the focus.
        for (QWidget *control : order) {
            if (control->objectName() == focused->objectName() && control->isVisibleTo(row))
                same = control;
        }
        if (QWidget *control = same ? same : (order.isEmpty() ? nullptr : order.last()))
            control->setFocus(Qt::OtherFocusReason);
    }
    // Retired only after the focus has moved: `focused` may belong to one of these rows, and
    // hiding the focused widget would make Qt choose the next one itself.
    for (HistoryRow *gone : std::as_const(rows))
        retireWidget(*gone);
    for (QLabel *gone : std::as_const(titles))
        retireWidget(*gone);
    if (QWidget *now = QApplication::focusWidget(); now && viewport()->isAncestorOf(now))
        FocusedControlInView::reveal(*this, *now);
}

const std::shared_ptr<TranscriptionRecord> &HistoryListView::recordAt(const Item &item) const
{
    return sections[item.section].rows[item.row].record;
}

const HistoryCalendarTexts &HistoryListView::calendarTexts()
{
    if (!texts || !texts->writesFor(calendar))
        texts = std::make_unique<HistoryCalendarTexts>(calendar);
    return *texts;
}

HistoryRowContent HistoryListView::rowContent(const HistoryPageRow &row)
{
    return HistoryRowContent::make(*row.record, row.playback, calendarTexts());
}

void HistoryListView::openMenu(HistoryRow &row, const QRect &anchor)
{
    // `popup` returns while the menu is still open, so a second request can arrive here; refilling
    // would change the items under the user.
    if (menu->isVisible())
        return;
    row.fillMenu(*menu);
    menu->setLayoutDirection(row.layoutDirection());
    menu->setLocale(row.locale());
    // Below the anchor, from its leading edge.
    QPoint at(anchor.x(), anchor.y() + anchor.height());
    // The menu must be filled before this, as its width depends on its items. With an anchor at
    // 500, 30 wide, and a menu 180 wide, x becomes 350, so both end at 530.
    if (row.isRightToLeft())
        at.rx() += anchor.width() - menu->sizeHint().width();
    menu->popup(at);
}

void HistoryListView::rebuildItems()
{
    items.clear();
    for (qsizetype section = 0; section < sections.size(); ++section) {
        // A title counts as measured from the start, its height coming from the font; a row starts
        // with the estimate until `showItemsInView` has its widget.
        items.append({section, -1, 0, titleHeight, true});
        for (qsizetype row = 0; row < sections[section].rows.size(); ++row)
            items.append({section, row, 0, estimatedRowHeight, false});
    }
    placeItems();
}

void HistoryListView::placeItems()
{
    // With a title height of 20 and two rows of 70, the title is at 0, the rows at 32 and 103 (one
    // pixel for the divider), and the next day's title at 199.
    int y = 0;
    for (qsizetype index = 0; index < items.size(); ++index) {
        Item &item = items[index];
        if (item.row < 0) {
            if (index > 0)
                y += sectionSpacing;
            item.top = y;
            y += item.height + titleSpacing;
            continue;
        }
        if (sections[item.section].rows[item.row].hasDivider)
            y += dividerHeight;
        item.top = y;
        y += item.height;
    }
    contentHeight = y;
    QScrollBar *bar = verticalScrollBar();
    // A smaller range can change the scroll value, and Qt then calls `scrollContentsBy`, which
    // runs `showItemsInView` from within this call. The tops must therefore be final before this
    // line.
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
}

QWidget *HistoryListView::makeWidget(const Item &item)
{
    const HistoryDaySection &section = sections[item.section];
    if (item.row < 0) {
        auto *title = new QLabel(calendarTexts().dayTitle(section.date), viewport());
        title->setObjectName(u"history.section.title"_s);
        title->setFont(MainPageTypography::sectionTitle());
        return title;
    }
    const HistoryPageRow &row = section.rows[item.row];
    auto *widget = new HistoryRow(row.record, rowContent(row), viewport());
    connect(widget, &HistoryRow::actionTriggered, this, [this, widget](HistoryRecordAction action) {
        // A receiver may delete the list while handling the action; the guard keeps the count from
        // being written to a destroyed object. It is a count, not a flag, so that nested reports
        // work.
        const QPointer<HistoryListView> list(this);
        ++reportingRows;
        Q_EMIT actionTriggered(widget->record(), action);
        if (list)
            --reportingRows;
    });
    connect(widget, &HistoryRow::menuRequested, this,
        [this, widget](const QRect &anchor) { openMenu(*widget, anchor); });
    return widget;
}

void HistoryListView::showItemsInView(std::optional<qsizetype> alsoKept)
{
    const int width = viewport()->width();
    std::set<qsizetype> kept = itemsKeptForFocus();
    if (alsoKept)
        kept.insert(*alsoKept);
    // Measuring a row may move the rows after it; a few passes settle it.
    for (int pass = 0; pass < 4; ++pass) {
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        // A binary search, which needs the items in ascending order of their bottoms, as
        // `placeItems` leaves them. A row from 103 to 173 is in view at scroll value 172 and out
        // of it at 173.
        const auto first = std::partition_point(items.begin(), items.end(),
            [top](const Item &item) { return item.top + item.height <= top; });
        std::set<qsizetype> wanted = kept;
        for (auto it = first; it != items.end() && it->top < bottom; ++it)
            wanted.insert(it - items.begin());
        bool moved = false;
        std::map<qsizetype, QWidget *> made;
        for (const qsizetype index : wanted) {
            Item &item = items[index];
            // Reused widgets are removed from `shown`, so that after the loop it holds just those
            // no longer wanted.
            const auto shownBefore = shown.find(index);
            QWidget *widget = shownBefore != shown.end() ? shownBefore->second : makeWidget(item);
            if (shownBefore != shown.end())
                shown.erase(shownBefore);
            made[index] = widget;
            const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                           : widget->sizeHint().height();
            // Measured rows are compared too, since a record's content may have changed since. An
            // estimate that proves right moves nothing and needs no further pass.
            if (!item.measured || item.height != height) {
                moved = moved || item.height != height;
                item.height = height;
                item.measured = true;
            }
        }
        for (const auto &[index, widget] : shown)
            retireWidget(*widget);
        // `shown` must be complete before `placeItems`, which can lead back into this method
        // through the scroll bar.
        shown = std::move(made);
        if (moved)
            placeItems();
        else
            break;
    }
    // Read again, because `placeItems` may have changed the scroll value. Widgets are placed in
    // viewport coordinates, so an item at 620 with the value at 420 goes to 200.
    const int top = verticalScrollBar()->value();
    for (const auto &[index, widget] : shown) {
        const Item &item = items[index];
        widget->setGeometry(0, item.top - top, width, item.height);
        widget->show();
    }
    orderFocusChain();
    viewport()->update();
}

std::set<qsizetype> HistoryListView::itemsKeptForFocus() const
{
    std::set<qsizetype> kept;
    // Starting one past the end and stepping back finds the last row; an empty list gives -1 and
    // keeps nothing.
    if (const qsizetype last = neighbouringRow(items.size(), -1); last >= 0)
        kept.insert(last);
    // The window's focus widget, not the application's: it still names the control while another
    // window is active, so the focused row keeps its widget meanwhile.
    const QWidget *focused = window()->focusWidget();
    if (!focused || !viewport()->isAncestorOf(focused))
        return kept;
    for (const auto &[index, widget] : shown) {
        if (widget->isAncestorOf(focused)) {
            kept.insert(index);
            for (const int step : {-1, 1}) {
                if (const qsizetype next = neighbouringRow(index, step); next >= 0)
                    kept.insert(next);
            }
        }
    }
    return kept;
}

qsizetype HistoryListView::neighbouringRow(qsizetype index, int step) const
{
    // Titles are stepped over, so neighbours cross from one day to the next. With titles at 0 and
    // 3 and rows at 1, 2 and 4, the row after 2 is 4, and there is none before 1.
    for (index += step; index >= 0 && index < items.size(); index += step) {
        if (items[index].row >= 0)
            return index;
    }
    return -1;
}

void HistoryListView::orderFocusChain()
{
    // `shown` is ordered by item index, so chaining each control to the one before it gives the
    // order of the rows. It is redone whenever the set of widgets may have changed.
    QWidget *previous = this;
    for (const auto &[index, widget] : shown) {
        if (items[index].row < 0)
            continue;
        for (QWidget *control : static_cast<HistoryRow *>(widget)->focusOrder()) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
}

void HistoryListView::paintCards(QPainter &painter)
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();
    qsizetype index = 0;
    // Relies on each title being followed by at least one row, which `historyDaySections` ensures
    // by opening a section only for a record it then adds.
    while (index < items.size()) {
        // A section: its title, then its rows.
        const qsizetype first = index + 1;
        qsizetype last = first;
        while (last + 1 < items.size() && items[last + 1].row >= 0)
            ++last;
        const int cardTop = items[first].top;
        const int cardBottom = items[last].top + items[last].height;
        if (cardBottom >= top && cardTop <= bottom) {
            MainPageCard::paint(painter,
                QRectF(0.5, cardTop - top + 0.5, width - 1, cardBottom - cardTop - 1), palette());
            QColor divider = palette().color(QPalette::WindowText);
            divider.setAlphaF(0.12f);
            // Starts at the second row, as the first has no divider. The line fills the pixel
            // `placeItems` left above the row: for a row at 103 it is drawn at 102, less the
            // scroll value.
            for (qsizetype row = first + 1; row <= last; ++row) {
                const int y = items[row].top - dividerHeight - top;
                if (y >= -1 && y <= bottom - top)
                    painter.fillRect(
                        QRect(dividerInset, y, width - 2 * dividerInset, dividerHeight), divider);
            }
        }
        index = last + 1;
    }
}

bool HistoryListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        QPainter painter(viewport());
        paintCards(painter);
        SidebarFocusAppearance::draw(painter, *this, viewport()->rect());
        // The viewport's painting ends here; the titles and rows are child widgets and paint
        // themselves on top.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void HistoryListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The list's focus appearance is drawn on the viewport, so that is what has to be repainted.
    viewport()->update();
}

void HistoryListView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void HistoryListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Text wraps differently at a new width. The old heights stay in use until a row is shown
    // again, but as unmeasured ones they are not carried over by `applyReplacement`.
    for (Item &item : items) {
        if (item.row >= 0)
            item.measured = false;
    }
    placeItems();
    showItemsInView();
}

void HistoryListView::scrollContentsBy(int, int)
{
    // The distances are not needed, since widgets are placed from their items' tops and the
    // current scroll value, not shifted.
    showItemsInView();
}

} // namespace Quillo
