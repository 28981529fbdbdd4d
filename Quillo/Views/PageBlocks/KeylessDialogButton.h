#pragma once

#include <QObject>

class QPushButton;

namespace Quillo {

// Gives a dialog's button no key of its own: Return and Enter press it while it has the focus, as
// Space does, and never from another control. A dialog otherwise makes its first button its
// default, which Return in any list or field of the dialog then presses.
class KeylessDialogButton final : public QObject
{
    Q_OBJECT

public:
    // Lives as a child of `button`.
    static void apply(QPushButton &button);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    explicit KeylessDialogButton(QPushButton &button);

    QPushButton &button;
};

} // namespace Quillo
