/*
 * A top-level tool window that lets QWidget handle its close, move and resize events first and
 * then reports them as signals.
 */
#include "Ask/AskPanel/AskResultPanel.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace Quillo {

AskResultPanel::AskResultPanel(QWidget *parent)
    : QWidget(parent,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
}

void AskResultPanel::keyPressEvent(QKeyEvent *event)
{
    // While another window is active, the key goes on to QWidget like any other.
    if (event->key() == Qt::Key_Escape && isActiveWindow()) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AskResultPanel::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Escape arrives here too, through close(), so both ways of closing share this signal.
    Q_EMIT closing();
}

void AskResultPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT frameChanged();
}

void AskResultPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT frameChanged();
}

} // namespace Quillo
