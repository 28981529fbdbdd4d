#include "Platform/Linux/EwmhWorkspace.h"

#include "Fakes/EventLoop.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiFocusTracker.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace Quillo {
namespace {

// An application gives the focus away on the headless desktop: the window of the application
// that was in front before it comes back, not one further down.
TEST(EwmhWorkspaceDesktopTest, GivingTheFocusAwayActivatesTheApplicationInFrontBefore)
{
    EwmhWorkspace workspace;
    AtspiFocusTracker focus;
    const auto inFront = [&] {
        const auto front = workspace.frontmostApplication();
        return front ? front->processId : 0;
    };
    TextFieldProcess further({});
    TextFieldProcess before({});
    TextFieldProcess leaving({});
    for (TextFieldProcess *program : {&further, &before, &leaving})
        ASSERT_TRUE(program->start() && program->waitUntilInFront(workspace, focus))
            << program->failure().toStdString();

    EXPECT_TRUE(workspace.activateOtherApplication(leaving.processId()));
    EXPECT_TRUE(processEventsUntil([&] { return inFront() == before.processId(); }))
        << "in front: " << inFront();

    // Without a desktop there is nobody to give it to.
    EXPECT_FALSE(EwmhWorkspace(QByteArray()).activateOtherApplication(before.processId()));
}

} // namespace
} // namespace Quillo
