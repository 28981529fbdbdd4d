#include "Platform/Linux/EwmhWorkspace.h"

#include "Fakes/EventLoop.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiFocusTracker.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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

    // The application in front is named by its window's class, its launch date is its process's.
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processId, leaving.processId());
    EXPECT_EQ(front->localizedName.value_or(QString()).toLower(), u"quillo-test-text-field"_s);
    EXPECT_EQ(front->launchDate, EwmhWorkspace::launchDate(leaving.processId()));

    EXPECT_TRUE(workspace.activateOtherApplication(leaving.processId()));
    EXPECT_TRUE(processEventsUntil([&] { return inFront() == before.processId(); }))
        << "in front: " << inFront();

    // Without a desktop there is nobody to give it to.
    EXPECT_FALSE(EwmhWorkspace(QByteArray()).activateOtherApplication(before.processId()));
}

} // namespace
} // namespace Quillo
