#include "Views/PageBlocks/PressableAccessible.h"

#include <QAbstractButton>

namespace Quillo {

PressableAccessible::PressableAccessible(QAbstractButton *button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{
    addControllingSignal(QStringLiteral("clicked(bool)"));
}

QStringList PressableAccessible::actionNames() const
{
    return QStringList {pressAction()} + QAccessibleWidget::actionNames();
}

void PressableAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        static_cast<QAbstractButton *>(widget())->click();
    else
        QAccessibleWidget::doAction(actionName);
}

} // namespace Quillo
