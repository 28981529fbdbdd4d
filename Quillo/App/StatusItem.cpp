#include "App/StatusItem.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// A plain dark round mark, drawn here so that the item needs no image file.
QIcon placeholderIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2b, 0x2b, 0x2b));
    painter.drawEllipse(QRectF(8, 8, 48, 48));
    return QIcon(pixmap);
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent), trayIcon(new QSystemTrayIcon(placeholderIcon(), this))
{
    trayIcon->setToolTip(u"Quillo"_s);
    trayIcon->show();
}

} // namespace Quillo
