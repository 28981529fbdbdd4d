#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace Quillo {

// Keeps a page's keyboard focus for a control while the control is disabled. Qt moves the focus
// of a control that is disabled on to the next one in the chain, so the page takes it instead
// and gives it back to the same control once that can take it again, unless the user has moved
// the focus meanwhile.
class ParkedFocus
{
public:
    // `page` takes the focus while it is parked; it accepts focus.
    explicit ParkedFocus(QWidget &page) : page(page) { }

    // Before `control` is disabled: when it holds its window's focus, the page takes it.
    void park(QWidget &control);
    // After controls were enabled again: the parked control takes its focus back while the page
    // still holds it.
    void restore();
    // Enables or disables `controls`: the one holding the focus keeps it while it is disabled.
    void setEnabled(const QList<QWidget *> &controls, bool enabled);

private:
    QWidget &page;
    QPointer<QWidget> parked;
};

} // namespace Quillo
