/*
 * Gives labelled menu actions an accessible interface of their own. setLabel() stores the label as
 * a dynamic property on the action and announces the change; the factory it installs answers Qt's
 * queries for actions that carry the property and sit in a menu. The interface reads the label
 * back from the property at each query, so a later rename needs no new interface object.
 */
#include "Panels/StatusMenuAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>

namespace Quillo::StatusMenuAccessibility {

namespace {

// Its presence on an action is also what makes the factory take that action on.
constexpr char labelProperty[] = "quilloAccessibleLabel";

// A row of a menu as Qt's own menu items present it, named by its label.
class LabelledMenuRow final
    : public QAccessibleInterface
    , public QAccessibleActionInterface
{
public:
    LabelledMenuRow(QMenu *menu, QAction *row) : menu(menu), row(row) { }

    // Both are guarded pointers that become null when the menu or action is destroyed; the other
    // methods dereference them without a check and rely on this answer.
    bool isValid() const override { return menu && row; }
    QObject *object() const override { return row; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(menu.data());
    }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && row->menu() ? QAccessible::queryAccessibleInterface(row->menu())
                                         : nullptr;
    }
    int childCount() const override { return row->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && row->menu() && child->object() == row->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? row->property(labelProperty).toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        // actionGeometry() is relative to the menu, while accessibility clients expect screen
        // coordinates.
        return menu->actionGeometry(row).translated(menu->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        return row->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !menu->isVisible() || !row->isVisible();
        state.focused = menu->activeAction() == row;
        state.hotTracked = menu->style()->styleHint(QStyle::SH_Menu_MouseTracking);
        state.disabled = row->isSeparator() || !row->isEnabled();
        state.checkable = row->isCheckable();
        state.checked = row->isChecked();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the action interface is a second base, whose address differs
        // from that of the object.
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }

    QStringList actionNames() const override
    {
        if (row->isSeparator())
            return {};
        return {row->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        // A disabled row ignores requests from assistive tools, as it does the mouse. For a row
        // with a submenu the show-menu action toggles: an open submenu is hidden, a closed one is
        // opened by making its row active.
        if (!row->isEnabled())
            return;
        if (name == pressAction())
            row->trigger();
        else if (name == showMenuAction() && row->menu())
            row->menu()->isVisible() ? row->menu()->hide() : menu->setActiveAction(row);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> menu;
    QPointer<QAction> row;
};

QAccessibleInterface *labelledRows(const QString &className, QObject *object)
{
    auto *row = qobject_cast<QAction *>(object);
    // Returning null leaves the object to Qt's other factories.
    if (className != u"QAction" || !row || !row->property(labelProperty).isValid())
        return nullptr;
    // The first menu among the action's associated objects becomes the parent, so a row has to be
    // in a menu before it can be presented.
    for (QObject *associated : row->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(associated))
            return new LabelledMenuRow(menu, row);
    }
    return nullptr;
}

} // namespace

void setLabel(QAction &row, const QString &label)
{
    // A static initializer runs once, so the factory is not installed again for later labels.
    static const bool installed = [] {
        QAccessible::installFactory(labelledRows);
        return true;
    }();
    Q_UNUSED(installed);
    if (row.property(labelProperty).toString() == label)
        return;
    // Stored before the event goes out, so that a client that reacts by asking for the name gets
    // the new one.
    row.setProperty(labelProperty, label);
    QAccessibleEvent renamed(&row, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

} // namespace Quillo::StatusMenuAccessibility
