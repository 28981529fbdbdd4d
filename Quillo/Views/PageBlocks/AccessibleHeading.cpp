#include "Views/PageBlocks/AccessibleHeading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace Quillo {

namespace {

constexpr char headingProperty[] = "quilloAccessibleHeading";

QAccessibleInterface *headingAccessible(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (!label || !label->property(headingProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(label, QAccessible::Heading);
}

} // namespace

void markAsAccessibleHeading(QLabel &label)
{
    static const bool headingsInstalled = [] {
        QAccessible::installFactory(&headingAccessible);
        return true;
    }();
    Q_UNUSED(headingsInstalled);
    label.setProperty(headingProperty, true);
    // A label makes its accessible interface as soon as it has a text; it is made again as a
    // heading.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&label);
    if (made && made->role() != QAccessible::Heading)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Quillo
