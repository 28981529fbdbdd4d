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
}

} // namespace Quillo
