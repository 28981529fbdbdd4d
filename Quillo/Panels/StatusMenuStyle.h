#pragma once

#include <QProxyStyle>

namespace Quillo {

// How the status menu and its submenus draw their rows. A row's text is its title, then a tab
// and the text on the far side: a shortcut or the current value of a submenu row. The title
// sits on the leading side; the far text ends at one tab stop on the trailing side, clear of the
// submenu arrows, in the secondary text colour for a shortcut. Only the chosen entry of a list
// shows its check mark: an entry not chosen shows no empty box.
class StatusMenuStyle final : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget = nullptr) const override;
};

} // namespace Quillo
