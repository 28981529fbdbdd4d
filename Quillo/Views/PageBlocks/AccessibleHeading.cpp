#include "Views/PageBlocks/AccessibleHeading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace Quillo {

namespace {

constexpr char headingProperty[] = "quilloAccessibleHeading";

// Widgets marked as headings are announced with the heading role, named by their text.
QAccessibleInterface *headingAccessible(const QString &, QObject *object)
{
    if (!object->isWidgetType() || !object->property(headingProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Heading);
}

} // namespace

void markAsAccessibleHeading(QWidget &widget, const QString &name)
{
    static const bool headingsInstalled = [] {
        QAccessible::installFactory(&headingAccessible);
        return true;
    }();
    Q_UNUSED(headingsInstalled);
    widget.setProperty(headingProperty, true);
    widget.setAccessibleName(name);
    // An interface made before the mark (as its text went in) would keep the widget's own role.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&widget);
        made && made->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Quillo
