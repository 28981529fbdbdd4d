#pragma once

#include <QImage>
#include <QWidget>

namespace Quillo {

class PanelDesktop;

// A borderless window that floats above the other windows on every virtual desktop and
// comes to the front without taking the focus from the application the user works in.
// Translucent where the desktop composites; elsewhere it keeps only the opaque part of what it
// draws, cut out as its shape.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Focus {
        // Never takes the keyboard focus, and no window manager frames or places it (the voice
        // bar).
        never,
        // Takes it only when the user clicks into it (the copy panel).
        whenClicked,
    };

    FloatingPanel(PanelDesktop &desktop, Focus focus, QWidget *parent = nullptr);

    PanelDesktop &desktop() const { return panelDesktop; }
    // Shows the panel in front, keeping the focus where it is.
    void orderFront();
    void orderOut();
    // Places the panel on the display under `pointer` (the primary display when none is), at
    // the origin that `placement` gives for that display's usable area and the panel's size.
    void moveOntoScreenUnder(QPoint pointer, QPoint (*placement)(const QRect &, QSize));
    // Cuts the window to what it draws now, when the desktop does not composite.
    void refreshShape();
    // Whether the user can drag the panel by any part that is not a control.
    void setMovableByBackground(bool movable) { movableByBackground = movable; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    PanelDesktop &panelDesktop;
    bool movableByBackground = false;
    // What refreshShape last drew, kept for the next while the panel shows at that size.
    QImage shapePicture;
};

} // namespace Quillo
