#include "Panels/FloatingPanel.h"

#include "Panels/PanelPlacement.h"
#include "Platform/PanelDesktop.h"

#include <QBitmap>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QWindow>

namespace Quillo {

FloatingPanel::FloatingPanel(PanelDesktop &desktop, Focus focus, QWidget *parent)
    : QWidget(parent), panelDesktop(desktop)
{
    // One the user may focus is a dialog to the window manager: Alt+Tab offers a dialog, but
    // passes over a tool window while another window of ours is open and another application has
    // the focus.
    Qt::WindowFlags flags = (focus == Focus::never ? Qt::Tool : Qt::Dialog)
        | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // A panel that never takes the focus also places itself: no window manager stands between
    // its requests, so a new size and place reach the screen with the picture painted for them,
    // never the new picture at the old place while the manager has yet to move the window.
    if (focus == Focus::never)
        flags |= Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FloatingPanel::orderFront()
{
    refreshShape();
    show();
    raise();
    if (QWindow *window = windowHandle())
        panelDesktop.keepOnAllDesktops(*window);
}

void FloatingPanel::orderOut()
{
    hide();
    shapePicture = QImage();
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that no control took reach the panel; the window manager moves it from there.
    if (movableByBackground && event->button() == Qt::LeftButton && windowHandle()
        && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::moveOntoScreenUnder(QPoint pointer, QPoint (*placement)(const QRect &, QSize))
{
    const std::optional<QRect> area = PanelPlacement::visibleFrameUnderPointer(
        pointer, PanelPlacement::screens(), PanelPlacement::primaryScreen());
    if (area)
        move(placement(*area, size()));
}

void FloatingPanel::refreshShape()
{
    if (panelDesktop.isCompositing()) {
        clearMask();
        return;
    }
    // Laid out for its size and content now, not on the next turn of the event loop.
    QList<QWidget *> widgets {this};
    widgets.append(findChildren<QWidget *>());
    for (QWidget *widget : std::as_const(widgets)) {
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    // Drawn into a picture kept from the last time: a new one for every phase of a dictation
    // would be memory fetched from the system anew.
    const qreal ratio = devicePixelRatio();
    const QSize pixels = size() * ratio;
    if (shapePicture.size() != pixels)
        shapePicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    shapePicture.setDevicePixelRatio(ratio);
    shapePicture.fill(Qt::transparent);
    // Whole, not cut to the shape it had.
    render(&shapePicture, QPoint(), QRegion(),
        QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    const QRegion shape(QBitmap::fromImage(shapePicture.createAlphaMask(Qt::ThresholdAlphaDither)));
    // An empty mask would mean no mask at all: keep one pixel instead.
    setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
}

} // namespace Quillo
