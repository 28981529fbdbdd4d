/*
 * Gives a marked widget an accessible interface that reports no children. The mark is a dynamic
 * property on the widget; a factory, installed at the first mark, reads it and answers for marked
 * widgets alone. An interface created before the mark is deleted, so that the next query makes the
 * childless one.
 */
#include "Views/PageBlocks/SingleAccessibleElement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace Quillo {

namespace {

constexpr char singleElementProperty[] = "quilloSingleAccessibleElement";

// A text element that lists no children.
class SingleAccessibleElement final : public QAccessibleWidget
{
public:
    explicit SingleAccessibleElement(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    { }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface *singleElementAccessible(const QString &, QObject *object)
{
    // Null leaves the object to the other factories, so unmarked widgets keep their usual
    // interface.
    if (!object->isWidgetType() || !object->property(singleElementProperty).toBool())
        return nullptr;
    return new SingleAccessibleElement(static_cast<QWidget *>(object));
}

} // namespace

void markAsSingleAccessibleElement(QWidget &widget)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&singleElementAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Set before the query below, which may create the interface and so run the factory.
    widget.setProperty(singleElementProperty, true);
    // An interface made before the mark would still list the children.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&widget);
        made && !dynamic_cast<SingleAccessibleElement *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Quillo
