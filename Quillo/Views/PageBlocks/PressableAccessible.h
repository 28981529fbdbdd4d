#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace Quillo {

// A button of ours as screen readers meet it, in the role it plays on the page: pressing it
// clicks it; it is named by its text unless given a name of its own. The role's own states come
// from a subclass.
class PressableAccessible : public QAccessibleWidget
{
public:
    PressableAccessible(QAbstractButton *button, QAccessible::Role role);

    QString text(QAccessible::Text kind) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
};

} // namespace Quillo
