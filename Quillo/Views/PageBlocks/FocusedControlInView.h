#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QRect;
class QWidget;

namespace Quillo {

// Keeps the control that has the keyboard focus inside the visible part of the scroll area it
// sits in, whatever gave it the focus: Tab and Shift+Tab from inside the area or from outside it,
// a click, or the program. The area scrolls vertically by as little as shows the whole control (its
// top, when it is taller than the area). The area itself is no Tab stop: keys its controls leave
// unhandled, Page Down among them, reach it and scroll it.
//
// A key pressed on the focused control after the area was scrolled away from it (by the wheel, or
// its scroll bar) first brings the control back into view; Space, Return or Enter then acts only
// on a button the user could see: on one wholly out of view they only bring it back.
class FocusedControlInView final : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `area`.
    static void keep(QAbstractScrollArea &area);
    // Scrolls `area` so that `control`, inside its viewport, is in view.
    static void reveal(QAbstractScrollArea &area, const QWidget &control);
    // Scrolls every area that keeps its focused control in view and holds `control` so that
    // `part`, in the control's coordinates, is in view: a link a control has selected.
    static void revealPart(const QWidget &control, const QRect &part);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    explicit FocusedControlInView(QAbstractScrollArea &area);

    void focusChanged(QWidget *now);
    static void reveal(QAbstractScrollArea &area, const QWidget &control, const QRect &part);

    QAbstractScrollArea &area;
    // The focused control inside the area, whose keys are watched.
    QPointer<QWidget> watched;
};

} // namespace Quillo
