/*
 * Shows a popup beside a button, keeps it there while the layout changes, and lists it for screen
 * readers under its parent. showBeside places it and watches the button and its ancestors; their
 * moves and resizes, and the popover's own resizes, go through placeLater, which queues a single
 * place call for a burst of events. Apart from this, the constructor marks the parent as a host,
 * for which the accessibility factory makes an interface that adds the visible popovers.
 */
#include "Views/PageBlocks/PopoverSurface.h"

#include "Views/PageBlocks/PopoverPlacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace Quillo {

namespace {

QPainterPath roundedOutline(const QRect &rect)
{
    // The inset of half a pixel keeps the 1-pixel outline inside `rect`.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5),
        PopoverSurface::cornerRadius, PopoverSurface::cornerRadius);
    return outline;
}

constexpr char popoverHostProperty[] = "quilloPopoverHost";

// A widget that popovers belong to, as screen readers meet it: its own children, then each of its
// popovers that is shown.
class PopoverHostAccessible final : public QAccessibleWidget
{
public:
    explicit PopoverHostAccessible(QWidget *host) : QAccessibleWidget(host) { }

    // With 3 children of its own and 2 popovers shown the host has 5: indexes 0 to 2 are its own,
    // 3 and 4 the popovers.
    int childCount() const override
    {
        return QAccessibleWidget::childCount() + int(shownPopovers().size());
    }
    QAccessibleInterface *child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<PopoverSurface *> popovers = shownPopovers();
        return index - own < popovers.size()
            ? QAccessible::queryAccessibleInterface(popovers.at(index - own))
            : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // An interface of some other object casts to null, which the list does not hold, so the
        // search goes on among the host's own children.
        const qsizetype popover
            = child ? shownPopovers().indexOf(qobject_cast<PopoverSurface *>(child->object())) : -1;
        return popover >= 0 ? QAccessibleWidget::childCount() + int(popover)
                            : QAccessibleWidget::indexOfChild(child);
    }

private:
    // Gathered anew at each call, so count and indexes follow as popovers show and hide. Both
    // child and indexOfChild number the popovers in this order.
    QList<PopoverSurface *> shownPopovers() const
    {
        QList<PopoverSurface *> shown;
        for (PopoverSurface *popover :
            widget()->findChildren<PopoverSurface *>(Qt::FindDirectChildrenOnly)) {
            if (popover->isVisible())
                shown.append(popover);
        }
        return shown;
    }
};

// Null leaves the object to the other factories, so widgets without the mark keep their usual
// interface.
QAccessibleInterface *popoverHostAccessible(const QString &, QObject *object)
{
    if (!object->isWidgetType() || !object->property(popoverHostProperty).toBool())
        return nullptr;
    return new PopoverHostAccessible(static_cast<QWidget *>(object));
}

void markAsPopoverHost(QWidget &host)
{
    // The static's initializer runs once, so the factory is installed with the first host and
    // serves all later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&popoverHostAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    if (host.property(popoverHostProperty).toBool())
        return;
    // Set before the query below, which makes an interface when there is none: the factory then
    // already sees the mark and makes the right kind.
    host.setProperty(popoverHostProperty, true);
    // An interface made before the mark would not list the popovers.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&host);
        made && !dynamic_cast<PopoverHostAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

PopoverSurface::PopoverSurface(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    // A press on the button that opened the popover only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    if (parent)
        markAsPopoverHost(*parent);
}

void PopoverSurface::showBeside(const QWidget &button)
{
    if (anchor != &button) {
        // A widget gets a Move event only when it moves within its parent. If an ancestor shifts,
        // the button moves on screen without an event of its own, so the whole chain up to the
        // window is watched.
        for (const QWidget *widget = &button; widget; widget = widget->parentWidget()) {
            const_cast<QWidget *>(widget)->installEventFilter(this);
            if (widget->isWindow())
                break;
        }
        anchor = &button;
    }
    // Placed before it is shown, so that it does not appear elsewhere and then jump.
    place();
    show();
}

bool PopoverSurface::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        placeLater();
    return QWidget::event(event);
}

bool PopoverSurface::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutDirectionChange:
        placeLater();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverSurface::placeLater()
{
    // A hidden popover needs no move, as showBeside places it when it is next shown.
    if (placing || !anchor || !isVisible())
        return;
    placing = true;
    // Once the layouts the change set off have placed the button.
    QMetaObject::invokeMethod(
        this,
        [this] {
            placing = false;
            // Asked again, since the popover may have been hidden between the queueing and this
            // call.
            if (anchor && isVisible())
                place();
        },
        Qt::QueuedConnection);
}

void PopoverSurface::place()
{
    // The popover is a window of its own, so its position is in screen coordinates and not
    // relative to its parent.
    const QRect button(anchor->mapToGlobal(QPoint()), anchor->size());
    move(popoverFrame(button, size(), anchor->screen()->availableGeometry(),
        anchor->layoutDirection())
             .topLeft());
}

void PopoverSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.3f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawPath(roundedOutline(rect()));
}

void PopoverSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLater();
    // The mask cuts off the corners outside the outline. It does not scale with the widget, so
    // each resize makes it anew.
    setMask(QRegion(roundedOutline(rect().adjusted(0, 0, 1, 1)).toFillPolygon().toPolygon()));
}

} // namespace Quillo
