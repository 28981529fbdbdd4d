#pragma once

#include "History/HistoryPage/HistoryPageContent.h"
#include "History/HistoryPage/HistoryRowContent.h"
#include "Views/PageBlocks/NextTurnRefresh.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>

#include <map>
#include <memory>
#include <optional>
#include <set>

class QMenu;

namespace Quillo {

class HistoryRow;

// The day sections of the history page in a vertical scroll view: each day's title above a card
// of its rows, divided by lines. Only the titles and rows in view exist as widgets: they are made
// as they scroll in and dropped as they leave, so ten thousand records cost no more than a
// screenful. A row not yet made counts with an estimated height until it is.
//
// Tab and Shift+Tab walk every row: besides the rows in view, the row with the focus, the rows
// next to it and the last row are made, and the rows' controls follow the list's own Tab stop in
// the order of the rows, so the next row is there before Tab moves to it, and Shift+Tab from
// after the list comes to its last row. The focused control is scrolled into view. The list's own
// Tab stop scrolls it with the keys; Tab goes from it to the first row in view.
//
// New sections keep the focused row where it stands in the view, also when newer records come
// above it; when the focused row goes (its record deleted), the focus goes to the same control of
// the row after it, or of the row before it at the end of the list.
//
// The rows' menu belongs to the list. New sections replace the rows at once, except inside the
// event of a row that brought them (a button or menu item whose action the store answered at
// once), where they wait for a later turn of the event loop, and while the menu is open, where
// they wait until it has closed.
class HistoryListView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit HistoryListView(QWidget *parent = nullptr);

    // Replaces the list, whose times `calendar` writes. Rows and titles already shown stay the same
    // widgets (a row found by its record's id, updated in place when its record changed); the
    // scroll position is kept.
    void setSections(QList<HistoryDaySection> sections, const HistoryCalendar &calendar);

Q_SIGNALS:
    void actionTriggered(
        const std::shared_ptr<TranscriptionRecord> &record, HistoryRecordAction action);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    // A day's title, or one of its rows.
    struct Item
    {
        qsizetype section;
        qsizetype row; // -1 for the title
        int top = 0;
        int height = 0;
        bool measured = false;
    };

    struct Replacement
    {
        QList<HistoryDaySection> sections;
        HistoryCalendar calendar;
    };

    // On the turn scheduled, unless the menu is open.
    void replaceSections();
    void applyReplacement();
    const std::shared_ptr<TranscriptionRecord> &recordAt(const Item &item) const;
    const HistoryCalendarTexts &calendarTexts();
    HistoryRowContent rowContent(const HistoryPageRow &row);
    void openMenu(HistoryRow &row, const QRect &anchor);
    void rebuildItems();
    void placeItems();
    // Makes, measures and places the widgets in view, those kept for the focus (see above) and
    // `alsoKept`, and drops the others (hidden at once, deleted on a later turn).
    void showItemsInView(std::optional<qsizetype> alsoKept = std::nullopt);
    // The items of the focused row, the rows before and after it, and the last row.
    std::set<qsizetype> itemsKeptForFocus() const;
    qsizetype neighbouringRow(qsizetype index, int step) const;
    // The rows' controls right after the list's own Tab stop, row by row.
    void orderFocusChain();
    QWidget *makeWidget(const Item &item);
    void paintCards(QPainter &painter);

    QList<HistoryDaySection> sections;
    HistoryCalendar calendar;
    // What the calendar writes, kept while its zone, locale and day stay.
    std::unique_ptr<HistoryCalendarTexts> texts;
    QList<Item> items;
    int contentHeight = 0;
    int estimatedRowHeight;
    int titleHeight;
    std::map<qsizetype, QWidget *> shown;
    // The rows' menu, there while the list is.
    QMenu *menu;
    std::optional<Replacement> replacement;
    NextTurnRefresh nextReplacement {*this, [this] { replaceSections(); }};
    // Actions of rows being reported.
    int reportingRows = 0;
};

} // namespace Quillo
