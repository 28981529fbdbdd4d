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
#include "Fakes/WindowActivation.h"
#include "Localization/L10n.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

std::string described(const QRect &rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " "
        + std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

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
    // The sizes and the margin are the frame's: the window manager's title bar stays on the
    // screen.
    answer();
    controller.show();
    AskResultPanel &panel = *controller.panel();
    ASSERT_TRUE(processEventsUntil([&] {
        return panel.isVisible() && panel.frameGeometry() != panel.geometry()
            && panel.frameGeometry() == AskResultPanelGeometry::initialFrame(available());
    })) << "frame "
        << described(panel.frameGeometry()) << ", window " << described(panel.geometry());
    EXPECT_LT(panel.height(), AskResultPanelGeometry::initialSize.height());

    struct Case
    {
        const char *name;
        QPoint moveTo;
        QPoint frameTopLeft;
    };
    const QRect area = available();
    const QSize size = panel.frameGeometry().size();
    const Case cases[] = {
        {"into the top-left corner", area.topLeft() + QPoint(4, 2),
            area.topLeft() + QPoint(16, 16)},
        {"above the screen", QPoint(area.x() + 100, area.y() - 60),
            QPoint(area.x() + 100, area.y() + 16)},
        {"past the bottom-right corner", area.bottomRight(),
            area.bottomRight() - QPoint(size.width() + 15, size.height() + 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is moved, as the user drags it by its title bar.
        panel.move(c.moveTo);
        EXPECT_TRUE(processEventsUntil([&] {
            return panel.frameGeometry().topLeft() == c.frameTopLeft;
        })) << "frame "
            << described(panel.frameGeometry());
        EXPECT_EQ(panel.frameGeometry().size(), size);
    }

    panel.resize(700, 600);
    processPendingEvents();
    controller.hide();
    controller.show();
    EXPECT_TRUE(processEventsUntil([&] {
        return panel.frameGeometry() == AskResultPanelGeometry::initialFrame(available());
    })) << "frame "
        << described(panel.frameGeometry());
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

    ASSERT_TRUE(activateAndWait(panel));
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
