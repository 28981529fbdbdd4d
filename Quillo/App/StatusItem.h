#pragma once

#include <QObject>

class QSystemTrayIcon;

namespace Quillo {

// The application's entry in the desktop's status area. It only shows the application's
// presence for now; its menu arrives with the status menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);

private:
    QSystemTrayIcon *trayIcon;
};

} // namespace Quillo
