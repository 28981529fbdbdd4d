#include "Ask/AskPanel/AskResultWindowController.h"

#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultPanelGeometry.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/Exchange/AskSession.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class AskResultWindowControllerDesktopTest : public ::testing::Test
{
protected:
    AskResultWindowControllerDesktopTest()
    {
        controller.pointerLocation
            = [] { return QGuiApplication::primaryScreen()->geometry().center(); };
    }

    void answer()
    {
        session.begin(exchangeID, {u"text"_s, AskSelectionContext::Availability::selected, {}});
        RunningTask<bool> submitted(session.submit(u"Why?"_s, u"t"_s, u"en"_s, {}));
        generator->reply.resolve(AskResult {AskAction::answer, u"Because."_s, {}});
        submitted.wait();
    }

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    void pressEscape()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(controller.panel(), &press);
        processPendingEvents();
    }

    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    AskSession session {generator};
    const QUuid exchangeID = QUuid::createUuid();
    InMemoryPasteboard pasteboard;
    FakeURLOpener opener;
    ManualClock clock;
    FakePanelDesktop desktop;
    AskResultWindowController controller {session, pasteboard, opener, clock, desktop};
};

TEST_F(AskResultWindowControllerDesktopTest, ShowsOnlyAnExchangeWithContent)
{
    controller.show();
    EXPECT_FALSE(controller.panel());
    session.begin(exchangeID, {});
    controller.show();
    EXPECT_FALSE(controller.panel());
    answer();
    controller.show();
    ASSERT_TRUE(controller.panel());
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.panel()->isActiveWindow());
}

TEST_F(AskResultWindowControllerDesktopTest, EveryShowingIsCentredAgainAndMovesAreKeptInside)
{
    answer();
    controller.show();
    AskResultPanel &panel = *controller.panel();
    processEventsUntil([&] { return panel.isVisible(); });
    EXPECT_EQ(panel.geometry(), AskResultPanelGeometry::initialFrame(available()));

    panel.move(available().topLeft() + QPoint(4, 2));
    processEventsUntil(
        [&] { return panel.geometry().topLeft() != available().topLeft() + QPoint(4, 2); },
        std::chrono::seconds(2));
    EXPECT_EQ(panel.geometry().topLeft(), available().topLeft() + QPoint(16, 16));

    panel.resize(700, 600);
    processPendingEvents();
    controller.hide();
    controller.show();
    processPendingEvents();
    EXPECT_EQ(panel.geometry(), AskResultPanelGeometry::initialFrame(available()));
}

TEST_F(AskResultWindowControllerDesktopTest, EscapeClosesOnlyAPanelWithTheFocus)
{
    answer();
    controller.show();
    AskResultPanel &panel = *controller.panel();
    processEventsUntil([&] { return panel.isVisible(); });
    pressEscape();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(session.id(), exchangeID);

    panel.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return panel.isActiveWindow(); }));
    pressEscape();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(controller.view());
}

TEST_F(AskResultWindowControllerDesktopTest, TheCloseButtonOfAReplacedExchangeDoesNothing)
{
    answer();
    controller.show();
    AskResultView *view = controller.view();
    ASSERT_TRUE(view);
    session.begin(QUuid::createUuid(), {});
    Q_EMIT view->closeRequested();
    EXPECT_TRUE(controller.panel()->isVisible());

    answer();
    controller.show();
    QPushButton *close = nullptr;
    for (QPushButton *button : controller.view()->findChildren<QPushButton *>()) {
        if (button->text() == L10n::string(u"ask.close"))
            close = button;
    }
    ASSERT_TRUE(close);
    close->click();
    processPendingEvents();
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(session.id());
    EXPECT_FALSE(controller.view());
}

} // namespace
