#pragma once

#include <QObject>

class QSystemTrayIcon;

namespace Quillo {

// The application's entry in the desktop's status area: an icon with the tooltip "Quillo" that
// shows the application is running. It has no menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);

private:
    QSystemTrayIcon *trayIcon;
};

} // namespace Quillo
