#include "Views/PageBlocks/FocusedControlInView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace Quillo {

namespace {

// Room left between the control and the area's edge, where there is room for it.
constexpr int revealMargin = 8;

// The change of the scroll position that brings [start, end) into [0, length).
int scrollDelta(int start, int end, int length)
{
    if (start < 0 || end - start > length)
        return start - std::min(revealMargin, std::max(0, length - (end - start)) / 2);
    if (end > length)
        return end - length + std::min(revealMargin, start);
    return 0;
}

} // namespace

FocusedControlInView::FocusedControlInView(QAbstractScrollArea &area) : QObject(&area), area(area)
{
    setObjectName(QStringLiteral("focused-control-in-view"));
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void FocusedControlInView::keep(QAbstractScrollArea &area)
{
    if (area.findChild<FocusedControlInView *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    area.setFocusPolicy(Qt::NoFocus);
    new FocusedControlInView(area);
}

void FocusedControlInView::focusChanged(QWidget *now)
{
    if (watched)
        watched->removeEventFilter(this);
    watched = nullptr;
    if (now && area.viewport()->isAncestorOf(now)) {
        watched = now;
        now->installEventFilter(this);
        reveal(area, *now);
    }
}

bool FocusedControlInView::eventFilter(QObject *object, QEvent *event)
{
    if (object != watched || event->type() != QEvent::KeyPress)
        return false;
    const QWidget *viewport = area.viewport();
    const QRect place(watched->mapTo(viewport, QPoint(0, 0)), watched->size());
    if (viewport->rect().contains(place))
        return false;
    const bool unseen = !viewport->rect().intersects(place);
    reveal(area, *watched);
    // The key that would press a button the user could not see only brings it into view.
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool presses = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Select;
    return unseen && presses && qobject_cast<QAbstractButton *>(watched.data());
}

void FocusedControlInView::reveal(QAbstractScrollArea &area, const QWidget &control)
{
    reveal(area, control, control.rect());
}

void FocusedControlInView::revealPart(const QWidget &control, const QRect &part)
{
    for (QWidget *above = control.parentWidget(); above; above = above->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(above);
        if (area && area->findChild<FocusedControlInView *>(QString(), Qt::FindDirectChildrenOnly)
            && area->viewport()->isAncestorOf(&control))
            reveal(*area, control, part);
    }
}

void FocusedControlInView::reveal(
    QAbstractScrollArea &area, const QWidget &control, const QRect &part)
{
    const QWidget *viewport = area.viewport();
    QScrollBar *vertical = area.verticalScrollBar();
    // Scrolling may lay the content out anew (a list that makes its rows as they come into view
    // and measures them then), moving the control again: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        const QRect place(control.mapTo(viewport, part.topLeft()), part.size());
        const int before = vertical->value();
        vertical->setValue(
            before + scrollDelta(place.top(), place.bottom() + 1, viewport->height()));
        if (vertical->value() == before)
            return;
    }
}

} // namespace Quillo
