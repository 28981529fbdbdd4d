#include "Ask/AskPanel/AskResultWindowController.h"

#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultPanelGeometry.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/Exchange/AskSession.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Platform/PanelDesktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

namespace Quillo {

namespace {

void setSizeLimits(QWidget &panel, const QRect &available)
{
    panel.setMinimumSize(AskResultPanelGeometry::minimumSizeFor(available));
    panel.setMaximumSize(AskResultPanelGeometry::maximumSizeFor(available));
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
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    connect(qApp, &QGuiApplication::screenRemoved, this, &AskResultWindowController::keepOnScreen,
        Qt::QueuedConnection);
}

AskResultWindowController::~AskResultWindowController()
{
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
}

void AskResultWindowController::show()
{
    const std::optional<QUuid> exchangeID = session.id();
    if (!session.hasContent() || !exchangeID)
        return;
    QScreen *screen = QGuiApplication::screenAt(pointerLocation());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (!resultPanel)
        makePanel();

    dropContent();
    content = new AskResultView(session, *exchangeID, pasteboard, opener, clock, resultPanel);
    connect(content, &AskResultView::closeRequested, this,
        [this, id = *exchangeID] { closeExchange(id); });
    connect(content, &AskResultView::applyRequested, &session, &AskSession::apply);
    connect(
        content, &AskResultView::retryRequested, this, &AskResultWindowController::retryRequested);
    connect(content, &AskResultView::settingsRequested, this,
        &AskResultWindowController::settingsRequested);
    resultPanel->layout()->addWidget(content);

    const QRect available = screen->availableGeometry();
    setSizeLimits(*resultPanel, available);
    resultPanel->setGeometry(AskResultPanelGeometry::initialFrame(available));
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
        content->hide();
        content->deleteLater();
        content = nullptr;
    }
}

void AskResultWindowController::closeExchange(const QUuid &exchangeID)
{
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
    const QRect frame = resultPanel->geometry();
    const QRect clamped = AskResultPanelGeometry::clamped(frame, available);
    setSizeLimits(*resultPanel, available);
    if (clamped != frame)
        resultPanel->setGeometry(clamped);
}

} // namespace Quillo
