#include "Fakes/FocusShown.h"
#include "Panels/CopyPanelFixture.h"

#include <gtest/gtest.h>

using namespace Quillo;

namespace {

class CopyPanelFocusShownDesktopTest : public CopyPanelFixture
{ };

// The copy panel, which takes the focus when clicked, shows the focus of each of its Tab stops.
TEST_F(CopyPanelFocusShownDesktopTest, EveryTabStopShowsItsFocus)
{
    FloatingPanel &panel = showCopyPanel();
    ASSERT_TRUE(activateAndWait(panel));
    expectEveryTabStopShowsFocus(panel, panel);
}

} // namespace
