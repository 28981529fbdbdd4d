/*
 * Keeps one panel for the current exchange and puts a fresh view into it at every showing. show()
 * checks the session, finds a screen, makes the panel if there is none, swaps the content and
 * places the frame. From then on screen changes, frame changes and expose events lead to
 * keepOnScreen(), which corrects the size limits and the position. Closing goes through
 * closeExchange() or endUnlessGenerating(), which reset the session and then hide the panel, but
 * do neither while an answer is being generated.
 */
#include "Ask/AskPanel/AskResultWindowController.h"

#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultPanelGeometry.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/Exchange/AskSession.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Platform/PanelDesktop.h"
#include "Views/PageBlocks/RetiredWidget.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>

namespace Quillo {

namespace {

// What the window manager draws around the panel (its title bar and borders), as it last told;
// none before it has framed the panel.
QMargins frameMargins(const QWidget &panel)
{
    const QWindow *window = panel.windowHandle();
    return window ? window->frameMargins() : QMargins();
}

// The panel's frame, title bar included.
QRect frameOf(const QWidget &panel)
{
    return panel.geometry().marginsAdded(frameMargins(panel));
}

// The panel's size limits for a screen's area, which its frame is to fit.
void setSizeLimits(QWidget &panel, const QRect &available)
{
    const QMargins margins = frameMargins(panel);
    const QSize frameSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    // Qt's limits apply to the area inside the frame, so the frame's share comes off: with margins
    // of 1 at the left, right and bottom and 30 at the top, a limit of 400 × 300 becomes 398 ×
    // 269.
    panel.setMinimumSize(AskResultPanelGeometry::minimumSizeFor(available) - frameSize);
    panel.setMaximumSize(AskResultPanelGeometry::maximumSizeFor(available) - frameSize);
}

// Places the panel so that its frame, title bar included, is `frame`.
void setFrame(QWidget &panel, const QRect &frame)
{
    panel.setGeometry(frame.marginsRemoved(frameMargins(panel)));
}

} // namespace

AskResultWindowController::AskResultWindowController(AskSession &session, Pasteboard &pasteboard,
    URLOpening &opener, Clock &clock, PanelDesktop &desktop, QObject *parent)
    : QObject(parent)
    , pointerLocation([] { return QCursor::pos(); })
    , session(session)
    , pasteboard(pasteboard)
    , opener(opener)
    , clock(clock)
    , desktop(desktop)
{
    // Before the first showing there is no title to renew; makePanel() reads the string in the
    // language of that moment.
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this, [this] {
        if (resultPanel)
            resultPanel->setWindowTitle(L10n::string(u"ask.title"));
    });
    const auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this,
            &AskResultWindowController::keepOnScreen);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    // The loop above covers only the screens present now; one plugged in later needs its own
    // connection.
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    // Queued, so that the check runs from the event loop once Qt is done with the removal, not in
    // the middle of it.
    connect(qApp, &QGuiApplication::screenRemoved, this, &AskResultWindowController::keepOnScreen,
        Qt::QueuedConnection);
    connect(&desktop, &PanelDesktop::frameChanged, this, [this](QWindow *window) {
        if (resultPanel && window == resultPanel->windowHandle())
            keepOnScreen();
    });
}

AskResultWindowController::~AskResultWindowController()
{
    // The panel has no parent to delete it. The view is its child and goes with it.
    delete resultPanel;
}

void AskResultWindowController::makePanel()
{
    resultPanel = new AskResultPanel;
    resultPanel->setWindowTitle(L10n::string(u"ask.title"));
    connect(resultPanel, &AskResultPanel::closing, this,
        &AskResultWindowController::endUnlessGenerating);
    connect(
        resultPanel, &AskResultPanel::frameChanged, this, &AskResultWindowController::keepOnScreen);
    // Its frame is known once the window manager has framed it: mostly by the time it is
    // exposed, but the window manager may tell it later still.
    resultPanel->winId();
    // The winId() call above creates the native window; without it windowHandle() would be null
    // here and in the next line.
    resultPanel->windowHandle()->installEventFilter(this);
    desktop.followFrame(*resultPanel->windowHandle());
}

bool AskResultWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the window does, so the check is queued until the window
    // has handled it. The event itself is passed on.
    if (event->type() == QEvent::Expose) {
        QMetaObject::invokeMethod(
            this, &AskResultWindowController::keepOnScreen, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void AskResultWindowController::show()
{
    const std::optional<QUuid> exchangeID = session.id();
    if (!session.hasContent() || !exchangeID)
        return;
    // The pointer's position may lie on no screen, hence the fallback to the primary one.
    QScreen *screen = QGuiApplication::screenAt(pointerLocation());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (!resultPanel)
        makePanel();

    dropContent();
    content = new AskResultView(session, *exchangeID, pasteboard, opener, clock, resultPanel);
    // The id is captured by value, so a late request from a replaced view names its own exchange,
    // and closeExchange() leaves a newer one alone.
    connect(content, &AskResultView::closeRequested, this,
        [this, id = *exchangeID] { closeExchange(id); });
    connect(content, &AskResultView::applyRequested, &session, &AskSession::apply);
    connect(
        content, &AskResultView::retryRequested, this, &AskResultWindowController::retryRequested);
    connect(content, &AskResultView::settingsRequested, this,
        &AskResultWindowController::settingsRequested);
    resultPanel->layout()->addWidget(content);

    const QRect available = screen->availableGeometry();
    // On the first showing these margins are usually still zero. If a title bar of 30 then
    // appears, a panel placed 480 high has a frame of 510; keepOnScreen() notices the difference
    // from this value and places it again.
    placedMargins = frameMargins(*resultPanel);
    // The limits come first, because setGeometry() is bound by them and those of a previous screen
    // could alter the size.
    setSizeLimits(*resultPanel, available);
    setFrame(*resultPanel, AskResultPanelGeometry::initialFrame(available));
    resultPanel->show();
    if (QWindow *window = resultPanel->windowHandle())
        desktop.keepOnAllDesktops(*window);
}

void AskResultWindowController::hide()
{
    if (!resultPanel)
        return;
    resultPanel->hide();
    dropContent();
}

void AskResultWindowController::dropContent()
{
    // Later: the view may be inside its own close button's click.
    if (content) {
        retireWidget(*content);
        content = nullptr;
    }
}

void AskResultWindowController::closeExchange(const QUuid &exchangeID)
{
    // A session without an exchange compares unequal to any id, so this returns then too.
    if (session.id() != exchangeID || session.isGenerating())
        return;
    session.reset();
    hide();
}

void AskResultWindowController::endUnlessGenerating()
{
    if (session.isGenerating())
        return;
    session.reset();
    hide();
}

void AskResultWindowController::keepOnScreen()
{
    if (!resultPanel || !resultPanel->isVisible())
        return;
    QScreen *screen = resultPanel->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    setSizeLimits(*resultPanel, available);
    // Placed before the window manager framed it (its first showing): placed again, frame and all.
    if (frameMargins(*resultPanel) != placedMargins) {
        // Stored before the move, so that a further call finds the margins equal and goes on to
        // clamping instead of centring the panel again.
        placedMargins = frameMargins(*resultPanel);
        setFrame(*resultPanel, AskResultPanelGeometry::initialFrame(available));
        return;
    }
    const QRect frame = frameOf(*resultPanel);
    // A frame already inside is left alone, which ends the round of moving, being told of the move
    // and checking again.
    const QRect clamped = AskResultPanelGeometry::clamped(frame, available);
    if (clamped != frame)
        setFrame(*resultPanel, clamped);
}

} // namespace Quillo
