/*
 * Clicks the focused button on Return or Enter in two steps: an application-wide filter notes the
 * key press on its way to the button, then acts when the same event arrives at another object,
 * which shows that the button ignored it.
 */
#include "Views/WindowScope/ReturnPressesButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

#include <utility>

namespace Quillo {

namespace {

bool isReturn(const QKeyEvent &key)
{
    // The keypad's Enter carries the keypad modifier, so that one is masked out. Repeats of a held
    // key do not count, so one long press clicks once.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key.isAutoRepeat();
}

bool pressesOnReturn(const QAbstractButton &button)
{
    return !qobject_cast<const QCheckBox *>(&button) && !qobject_cast<const QRadioButton *>(&button);
}

} // namespace

void ReturnPressesButtons::install()
{
    // Goes with the application object.
    static QPointer<ReturnPressesButtons> installed;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || installed)
        return;
    installed = new ReturnPressesButtons(application);
    application->installEventFilter(installed);
}

bool ReturnPressesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isReturn(*key))
        return false;
    // Qt offers a key the focused widget ignored to each of its parents in turn, the same event
    // each time, through the application's filters.
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (button && button->hasFocus()) {
        pending = key;
        pendingButton = button;
        return false;
    }
    if (key != pending || !pendingButton || !pendingButton->hasFocus()
        || !pressesOnReturn(*pendingButton) || !pendingButton->isEnabled())
        return false;
    // Both fields are cleared before the click, since its slots may delete the button or run an
    // event loop that brings further key presses here.
    QAbstractButton *const pressed = std::exchange(pendingButton, nullptr);
    pending = nullptr;
    key->accept();
    pressed->click();
    return true;
}

} // namespace Quillo
