/*
 * Lends a control's focus to the page while the control is disabled, remembering the control in a
 * pointer that turns null if it is deleted.
 */
#include "Views/PageBlocks/ParkedFocus.h"

#include <utility>

namespace Quillo {

void ParkedFocus::park(QWidget &control)
{
    // The window's focus widget, which it keeps while another window is active.
    if (control.window()->focusWidget() != &control || !control.isEnabled())
        return;
    parked = &control;
    page.setFocus(Qt::OtherFocusReason);
}

void ParkedFocus::restore()
{
    // A control that is still disabled stays parked for a later call.
    if (!parked || !parked->isEnabled())
        return;
    QWidget *const control = std::exchange(parked, nullptr);
    if (control->isVisibleTo(&page) && page.window()->focusWidget() == &page)
        control->setFocus(Qt::OtherFocusReason);
}

void ParkedFocus::setEnabled(const QList<QWidget *> &controls, bool enabled)
{
    // Parking comes before disabling, while the control still has the focus; restoring comes after
    // enabling, when it can take it.
    if (!enabled) {
        for (QWidget *control : controls)
            park(*control);
    }
    for (QWidget *control : controls)
        control->setEnabled(enabled);
    if (enabled)
        restore();
}

} // namespace Quillo
