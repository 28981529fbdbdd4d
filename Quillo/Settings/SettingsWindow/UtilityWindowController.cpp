/*
 * Manages one window that is created on demand and discarded on close, with m_window telling
 * whether it exists. showWindow creates and places it if needed, fits it to the screen, then shows
 * and activates it. A close by the user passes through the window's closeEvent, which may refuse,
 * while close() skips that question; both end in windowClosed. The frame is saved from the
 * window's hide event, so hiding and closing share one saving path, and placeNewWindow reads it
 * back. Screen changes lead to fitToScreen.
 */
#include "Settings/SettingsWindow/UtilityWindowController.h"

#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Platform/PreferenceDatabase.h"
#include "Views/WindowScope/AppFocusScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace Quillo {

// For bounds of 1000 by 800 at the origin, a 300 by 200 frame at (900, -20) becomes the same size
// at (700, 0).
QRect clampedWindowFrame(const QRect &frame, const QRect &bounds)
{
    const int width = std::min(bounds.width(), frame.width());
    const int height = std::min(bounds.height(), frame.height());
    // The size is limited first, so the right-hand limit is never left of the bounds' own edge.
    // The same holds for the vertical position.
    const int x = std::min(std::max(frame.x(), bounds.x()), bounds.x() + bounds.width() - width);
    const int y = std::min(std::max(frame.y(), bounds.y()), bounds.y() + bounds.height() - height);
    return {x, y, width, height};
}

// The window the controller makes: it asks its controller before it closes and tells it when it
// stops being active, and ignores Escape.
class UtilityWindow final : public QWidget
{
public:
    explicit UtilityWindow(UtilityWindowController &controller) : controller(controller)
    {
        // Qt must not delete the window on close, because windowClosed schedules the deletion
        // itself.
        setAttribute(Qt::WA_DeleteOnClose, false);
        new AppFocusScope(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only Escape without modifiers is swallowed; other keys and combinations go on to
        // QWidget.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (controller.shouldClose && !controller.shouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        // This clears m_window before Qt hides the closed window. The hide event that follows can
        // still save the frame because saveFrame takes the window as an argument.
        controller.windowClosed();
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // The geometry is not stored when the window is hidden while minimized.
        if (!isMinimized())
            controller.saveFrame(*this);
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // Qt sends this event both on gaining and on losing activation; only the loss is reported.
        if (event->type() == QEvent::ActivationChange && !isActiveWindow())
            Q_EMIT controller.didResignKey();
    }

private:
    UtilityWindowController &controller;
};

UtilityWindowController::UtilityWindowController(
    Configuration configuration, PreferenceDatabase &preferences, QObject *parent)
    : QObject(parent), configuration(std::move(configuration)), preferences(preferences)
{
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        &UtilityWindowController::retitle);
    // A screen added later needs its own geometry connection as well as an immediate fit.
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        followScreen(screen);
        fitToScreen();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &UtilityWindowController::fitToScreen);
    for (QScreen *screen : QGuiApplication::screens())
        followScreen(screen);
}

UtilityWindowController::~UtilityWindowController()
{
    // The window has no parent to delete it. The pointer is null when there is none, and deleting
    // null does nothing.
    delete m_window.data();
}

QWidget *UtilityWindowController::window() const
{
    return m_window.data();
}

void UtilityWindowController::showWindow()
{
    if (!m_window)
        makeWindow();
    fitToScreen();
    // Clears the minimized bit and keeps the other state bits, so a maximized window stays
    // maximized when brought back.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void UtilityWindowController::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void UtilityWindowController::close()
{
    if (!m_window)
        return;
    // Hiding comes first, so a visible window saves its frame before it is dropped.
    m_window->hide();
    windowClosed();
}

void UtilityWindowController::fitToScreen()
{
    if (!m_window)
        return;
    const QScreen *screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    // The frame includes the decorations, the widget's own height does not: a 630 high frame
    // around a 600 high widget leaves 30.
    const int titleBarHeight = frame.height() - m_window->height();
    // Lowered before the resize below, since Qt would not shrink the window under its minimum.
    // With 500 visible, a 30 high title bar and a configured minimum of 600, the minimum height
    // becomes 470.
    m_window->setMinimumSize(std::min(visible.width(), configuration.minimumSize.width()),
        std::min(
            std::max(visible.height() - titleBarHeight, 0), configuration.minimumSize.height()));
    const QRect clamped = clampedWindowFrame(frame, visible);
    if (clamped == frame)
        return;
    // resize takes the size without decorations, so they are subtracted, while move takes the
    // position of the frame.
    m_window->resize(
        clamped.width() - (frame.width() - m_window->width()), clamped.height() - titleBarHeight);
    m_window->move(clamped.topLeft());
}

void UtilityWindowController::makeWindow()
{
    m_window = new UtilityWindow(*this);
    m_window->setWindowTitle(L10n::string(configuration.titleKey));
    m_window->setObjectName(configuration.frameName.value_or(configuration.titleKey));
    m_window->setMinimumSize(configuration.minimumSize);
    m_window->resize(configuration.initialSize);
    // The layout makes the window the content's parent, so the content is destroyed with it.
    m_window->layout()->addWidget(configuration.makeContent());
    placeNewWindow();
    Q_EMIT windowMade(m_window);
}

// A stored frame wins if Qt accepts it. Otherwise the window is centred on the active window's
// screen, or the one under the cursor, or the primary one.
void UtilityWindowController::placeNewWindow()
{
    if (configuration.frameName) {
        const std::optional<QByteArray> frame = preferences.data(*configuration.frameName);
        if (frame && m_window->restoreGeometry(*frame))
            return;
    }
    const QWidget *active = QApplication::activeWindow();
    QScreen *screen = active ? active->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect centred(QPoint(), m_window->frameGeometry().size());
    centred.moveCenter(screen->availableGeometry().center());
    m_window->move(centred.topLeft());
}

void UtilityWindowController::saveFrame(const QWidget &window)
{
    // A frame that cannot be stored only means the window opens centred next time.
    if (configuration.frameName)
        static_cast<void>(preferences.set(*configuration.frameName, window.saveGeometry()));
}

// Requires an existing window. The pointer is cleared before didClose, so a handler sees no window
// and may show a new one. Deletion is deferred because this can run inside the window's own
// closeEvent.
void UtilityWindowController::windowClosed()
{
    QWidget *closed = m_window.data();
    m_window.clear();
    closed->deleteLater();
    Q_EMIT didClose();
}

void UtilityWindowController::retitle()
{
    if (m_window)
        m_window->setWindowTitle(L10n::string(configuration.titleKey));
}

void UtilityWindowController::followScreen(QScreen *screen)
{
    connect(
        screen, &QScreen::availableGeometryChanged, this, &UtilityWindowController::fitToScreen);
}

} // namespace Quillo
