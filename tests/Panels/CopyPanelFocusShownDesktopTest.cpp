#include "Fakes/FakePanelDesktop.h"
#include "Fakes/FocusShown.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Panels/FloatingPanel.h"
#include "Panels/TranscriptResultWindowController.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

class CopyPanelFocusShownDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
    }

    FakePanelDesktop desktop;
    ManualClock clock;
};

// The copy panel, which takes the focus when clicked, shows the focus of each of its Tab stops.
TEST_F(CopyPanelFocusShownDesktopTest, EveryTabStopShowsItsFocus)
{
    TranscriptResultWindowController controller(
        desktop, clock, [](const QString &) { return true; });
    TranscriptResultPresentation shown {{u"Meet me at noon."_s, {}, {}}, HistorySaveResult::failed,
        u"The field did not take the text."_s, QUuid::createUuid()};
    controller.showResultPanel(shown);
    processPendingEvents();
    FloatingPanel &panel = controller.panel();
    ASSERT_TRUE(activateAndWait(panel));
    expectEveryTabStopShowsFocus(panel, panel);
}

} // namespace
