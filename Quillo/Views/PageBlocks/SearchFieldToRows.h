#pragma once

#include <QObject>

class QLineEdit;
class QWidget;

namespace Quillo {

// The first Tab stop inside `container` that is shown and enabled, in the order of the focus
// chain; null when there is none.
QWidget *firstTabStopIn(QWidget &container);

// Return, Enter or the Down arrow in a list's search field takes the focus to the first row that
// matches the search: the first shown and enabled Tab stop inside the rows.
class SearchFieldToRows final : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `search`.
    static void install(QLineEdit &search, QWidget &rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SearchFieldToRows(QLineEdit &search, QWidget &rows);

    QLineEdit &search;
    QWidget &rows;
};

} // namespace Quillo
