/*
 * Adds a press action and a name fallback to Qt's widget accessibility, and passes other requests
 * on to QAccessibleWidget.
 */
#include "Views/PageBlocks/PressableAccessible.h"

#include <QAbstractButton>

namespace Quillo {

PressableAccessible::PressableAccessible(QAbstractButton *button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{
    addControllingSignal(QStringLiteral("clicked(bool)"));
}

QString PressableAccessible::text(QAccessible::Text kind) const
{
    // The base answers first, so a name set on the widget wins over the button's text.
    const QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Name && text.isEmpty())
        return static_cast<const QAbstractButton *>(widget())->text();
    return text;
}

QStringList PressableAccessible::actionNames() const
{
    // Pressing is listed ahead of the actions the base offers.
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
