#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace Quillo {

class AppModel;

// The application's entry in the desktop's status area (a StatusNotifier item, or the X tray
// where that is what the desktop has): the product glyph drawn in the palette's text colour,
// with the dictation's state as its tooltip, and the status menu, which a left click opens as
// well as a right one.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    void setMenu(QMenu *menu);
    // Redraws the glyph and names the state in the interface language: the Ask status word
    // during an Ask session, otherwise "Quillo" while idle and the phase's status text in the
    // other phases.
    void update(const AppModel &model);

    QSystemTrayIcon &trayIcon() const { return *icon; }

private:
    // The colour the glyph shown was drawn in.
    QColor glyphColour;
    QSystemTrayIcon *icon;
};

// The text a screen reader and the tooltip give for the item in the model's current state.
QString statusItemText(const AppModel &model);

} // namespace Quillo
