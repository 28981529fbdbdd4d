#include "Platform/Linux/EwmhWorkspace.h"

#include "Fakes/EventLoop.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiFocusTracker.h"

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

// The X server held by a connection of its own on a thread of its own: while held, the server
// answers nobody else. Let go when dropped, or after the hang limit as a guard.
class ServerHold
{
public:
    ServerHold() : thread([this] { hold(); })
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return held; });
    }
    ~ServerHold()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        thread.join();
    }
    ServerHold(const ServerHold &) = delete;
    ServerHold &operator=(const ServerHold &) = delete;

    // Whether the guard had to let the server go: someone waited for it that long.
    bool outwaited()
    {
        const std::lock_guard lock(mutex);
        return guardReleased;
    }

private:
    void hold()
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        xcb_grab_server(connection);
        // Once this answer is in, the grab is in force.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        guardReleased = !changed.wait_for(lock, hangLimit, [this] { return released; });
        lock.unlock();
        xcb_ungrab_server(connection);
        xcb_flush(connection);
        xcb_disconnect(connection);
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    bool guardReleased = false;
    std::thread thread;
};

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

// The application in front is followed as it changes, so that asking for it does not wait for
// the server; one whose change has not been read yet waits a bounded time, and a reading that did
// not arrive says nothing of the next question.
TEST(EwmhWorkspaceDesktopTest, TheApplicationInFrontIsKnownWithoutWaitingForTheServer)
{
    EwmhWorkspace followed;
    AtspiFocusTracker focus;
    TextFieldProcess earlier({});
    TextFieldProcess later({});
    for (TextFieldProcess *program : {&earlier, &later})
        ASSERT_TRUE(program->start() && program->waitUntilInFront(followed, focus))
            << program->failure().toStdString();
    const auto expected = followed.frontmostApplication();
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->processId, later.processId());
    EXPECT_EQ(expected->launchDate, EwmhWorkspace::launchDate(later.processId()));
    // No event loop turn between its start and the question: it has read nothing yet.
    EwmhWorkspace fresh;

    const struct
    {
        const char *name;
        EwmhWorkspace &workspace;
        std::optional<RunningApplication> whileHeld;
    } cases[] = {
        {"followed to the later application", followed, expected},
        {"not read yet", fresh, std::nullopt},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        std::optional<RunningApplication> answer;
        {
            ServerHold hold;
            answer = each.workspace.frontmostApplication();
            EXPECT_FALSE(hold.outwaited());
        }
        EXPECT_EQ(answer, each.whileHeld);
        EXPECT_TRUE(
            processEventsUntil([&] { return each.workspace.frontmostApplication() == expected; }));
    }
}

} // namespace
} // namespace Quillo
