#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;

namespace Quillo {

// Return and Enter press the focused button, as Space does. A button that answers either key
// itself (a dialog's push button that becomes the default while focused, a button with keys of
// its own) keeps it: only a key the button let pass on to its parent presses it. Check boxes and
// radio buttons let it pass, so that Return on them still presses a dialog's default button.
// One filter for the whole application, installed by the first window scope.
class ReturnPressesButtons final : public QObject
{
public:
    // Once per application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    // The key press last seen on its way to a focused button.
    const QKeyEvent *pending = nullptr;
    QPointer<QAbstractButton> pendingButton;
};

} // namespace Quillo
