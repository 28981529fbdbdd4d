#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace Quillo {

class PermissionTile;

// A permission of the general pane: a tile with the permission's symbol, green once granted and
// blue before; its title and explanation; and a button that asks for it, disabled and titled
// "Allowed" once it is granted. Its texts follow the interface language.
class PermissionRow final : public QWidget
{
    Q_OBJECT

public:
    PermissionRow(const QString &icon, QWidget *parent = nullptr);

    // The localization keys of the title and the explanation.
    void setTextKeys(const QString &titleKey, const QString &detailKey);
    void setGranted(bool granted);
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void requested();

private:
    void showTexts();

    PermissionTile *tile;
    QLabel *title;
    QLabel *detail;
    QPushButton *m_button;
    QString titleKey;
    QString detailKey;
    bool granted = false;
};

} // namespace Quillo
