#include "Ask/AskPanel/AskResultPanel.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/AskPanel/SafeMarkdownView.h"
#include "Ask/Exchange/AskSession.h"
#include "Fakes/FakeAskGenerator.h"
#include "Fakes/FakePanelDesktop.h"
#include "Fakes/FakeURLOpener.h"
#include "Fakes/FocusShown.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class AskPanelFocusShownDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        controller.pointerLocation
            = [] { return QGuiApplication::primaryScreen()->geometry().center(); };
    }

    std::shared_ptr<FakeAskGenerator> generator = std::make_shared<FakeAskGenerator>();
    AskSession session {generator};
    InMemoryPasteboard pasteboard;
    FakeURLOpener opener;
    ManualClock clock;
    FakePanelDesktop desktop;
    AskResultWindowController controller {session, pasteboard, opener, clock, desktop};
};

// The Ask panel, once the user activates it, shows the focus of each of its Tab stops (the
// answer's link among them), which Tab visits in the order they stand.
TEST_F(AskPanelFocusShownDesktopTest, EveryTabStopShowsItsFocus)
{
    session.begin(
        QUuid::createUuid(), {u"text"_s, AskSelectionContext::Availability::selected, {}});
    RunningTask<bool> submitted(session.submit(u"Why?"_s, u"t"_s, u"en"_s, {}));
    generator->reply.resolve(AskResult {AskAction::answer,
        u"Because of [the manual](https://example.com/manual).\n\n- one\n- two"_s, {}});
    submitted.wait();
    controller.show();
    processPendingEvents();
    ASSERT_TRUE(controller.panel());
    AskResultPanel &panel = *controller.panel();
    // The answer is built off the interface thread, then shown slice by slice.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto *answer = panel.findChild<SafeMarkdownView *>();
        return answer && answer->isComplete();
    }));
    processPendingEvents();
    ASSERT_TRUE(activateAndWait(panel));
    expectEveryTabStopShowsFocus(panel, panel);
    expectReadingOrder(panel, panel);
}

} // namespace
