/*
 * Moves the keyboard focus from a search field into its rows by filtering the field's key presses.
 * The rows are searched anew at each key, so the target follows what is shown at that moment.
 */
#include "Views/PageBlocks/SearchFieldToRows.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace Quillo {

QWidget *firstTabStopIn(QWidget &container)
{
    // The focus chain is a ring, so coming back to the container ends the walk.
    for (QWidget *next = container.nextInFocusChain(); next != &container;
         next = next->nextInFocusChain()) {
        if (container.isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus)
            && next->isEnabled() && next->isVisibleTo(&container))
            return next;
    }
    return nullptr;
}

SearchFieldToRows::SearchFieldToRows(QLineEdit &search, QWidget &rows)
    : QObject(&search), search(search), rows(rows)
{
    search.installEventFilter(this);
}

void SearchFieldToRows::install(QLineEdit &search, QWidget &rows)
{
    new SearchFieldToRows(search, rows);
}

bool SearchFieldToRows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &search || event->type() != QEvent::KeyPress)
        return false;
    const auto *press = static_cast<const QKeyEvent *>(event);
    const int key = press->key();
    // Enter on the keypad carries the keypad modifier, which is let through; Shift+Down stays with
    // the field.
    if ((key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter)
        || (press->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget *row = firstTabStopIn(rows);
    // With no row to go to, the field handles the key itself.
    if (!row)
        return false;
    row->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace Quillo
