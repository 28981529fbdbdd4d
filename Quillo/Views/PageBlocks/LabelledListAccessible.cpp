/*
 * Gives combo boxes marked by nameByItsLabel an accessible interface of their own. The mark is a
 * dynamic property that the factory looks for; for other objects it returns null, and they keep
 * their usual interface. The interface holds no state: name, value, child and open state are read
 * from the combo box and its view at each request.
 */
#include "Views/PageBlocks/LabelledListAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace Quillo {

namespace {

constexpr char labelledListProperty[] = "quilloLabelledList";

// A pop-up list as screen readers meet it: named by its label, valued by what it shows, its open
// list its one child, expanded while that list shows.
class LabelledListAccessible final : public QAccessibleWidget
{
public:
    explicit LabelledListAccessible(QComboBox *list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return list().currentText();
        const QString text = QAccessibleWidget::text(kind);
        // Without an accessible name or a label the inherited name is empty, and the shown text
        // stands in for it.
        if (kind == QAccessible::Name && text.isEmpty())
            return list().currentText();
        return text;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list().view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The reverse of child(): the view is 0, and anything else, null included, is -1.
        return child && child->object() == list().view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Taken from the view itself, so it is right whether the user, the program or doAction
        // opened the list.
        state.expanded = list().view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList {showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        // Both actions toggle: they close a list that is open and open one that is closed.
        if (actionName == showMenuAction() || actionName == pressAction()) {
            if (list().view()->isVisible())
                list().hidePopup();
            else
                list().showPopup();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because the constructor takes only a QComboBox.
    QComboBox &list() const { return *static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *labelledListAccessible(const QString &, QObject *object)
{
    auto *list = qobject_cast<QComboBox *>(object);
    return list && list->property(labelledListProperty).toBool() ? new LabelledListAccessible(list)
                                                                 : nullptr;
}

} // namespace

void nameByItsLabel(QComboBox &list)
{
    static const bool listsInstalled = [] {
        QAccessible::installFactory(&labelledListAccessible);
        return true;
    }();
    Q_UNUSED(listsInstalled);
    // Set before the query below, which may itself create the interface: the factory then already
    // sees the mark.
    list.setProperty(labelledListProperty, true);
    // An interface made before the mark would keep naming the list by its value.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&list);
        made && !dynamic_cast<LabelledListAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace Quillo
