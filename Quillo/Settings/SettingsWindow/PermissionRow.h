#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Quillo {

class PermissionTile;

// A permission of the general pane: a tile with the permission's symbol, green once granted and
// blue before; its title and explanation; and a button that asks for it, disabled and titled
// "Allowed" once it is granted. Texts are given localized.
class PermissionRow final : public QWidget
{
    Q_OBJECT

public:
    PermissionRow(const QString &icon, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &detail);
    void setGranted(bool granted);
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void requested();

private:
    void showButtonTitle();

    PermissionTile *tile;
    QLabel *title;
    QLabel *detail;
    QPushButton *m_button;
    bool granted = false;
};

} // namespace Quillo
