#include "MainWindow/MainWindow.h"

#include "MainWindow/MainView.h"
#include "Platform/PreferenceDatabase.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Quillo {

MainWindow::MainWindow(MainView *content, PreferenceDatabase &preferences)
    : preferences(preferences)
{
    setWindowTitle(u"Quillo"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setMinimumSize(920, 620);
    resize(1080, 700);
    restoreFrame();
}

void MainWindow::restoreFrame()
{
    const std::optional<QByteArray> frame = preferences.data(frameName);
    if (frame && restoreGeometry(*frame))
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }
}

void MainWindow::present()
{
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void MainWindow::showWithoutActivating()
{
    if (isVisible())
        return;
    // Read when the window is mapped; a later present() activates it as usual.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void MainWindow::setMenuBar(QMenuBar *menuBar)
{
    layout()->setMenuBar(menuBar);
    // The content keeps its own minimum below the bar.
    setMinimumHeight(minimumHeight() + menuBar->sizeHint().height());
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimized window is hidden too; its frame is the one it had before. A frame that cannot
    // be stored only means the window opens centred next time.
    if (!isMinimized())
        static_cast<void>(preferences.set(frameName, saveGeometry()));
}

} // namespace Quillo
