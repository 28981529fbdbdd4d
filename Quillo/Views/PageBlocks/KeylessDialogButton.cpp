/*
 * Takes a push button out of the dialog's default handling and clicks it from a key filter
 * instead. The filter is the button's child, and finding that child keeps apply() from adding a
 * second one.
 */
#include "Views/PageBlocks/KeylessDialogButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace Quillo {

KeylessDialogButton::KeylessDialogButton(QPushButton &button) : QObject(&button), button(button)
{
    button.setAutoDefault(false);
    button.setDefault(false);
    button.installEventFilter(this);
}

void KeylessDialogButton::apply(QPushButton &button)
{
    if (!button.findChild<KeylessDialogButton *>(QString(), Qt::FindDirectChildrenOnly))
        new KeylessDialogButton(button);
}

bool KeylessDialogButton::eventFilter(QObject *object, QEvent *event)
{
    if (object != &button || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(object, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, so that one is ignored; with Ctrl or Shift held,
    // the key goes on to the button.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A key held down presses once.
    if (!key->isAutoRepeat())
        button.click();
    // Repeats are swallowed too, so a held key goes no further.
    return true;
}

} // namespace Quillo
