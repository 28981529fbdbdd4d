/*
 * Looks up the focused field of another application in two ways, with a call that waits and with a
 * coroutine. The tests check that both find the same element and that the coroutine leaves the
 * thread free while an application hangs. Each case runs on the fixture's tracker, which is
 * listening while the application starts, or on one built after launch has returned, which has
 * missed the focus event.
 */
#include "Platform/Linux/AtspiFocusTracker.h"

#include "Fakes/AccessibilityGranted.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiElement.h"
#include "Platform/Linux/EwmhWorkspace.h"

#include <QMetaObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

// The focus lookup on the headless desktop, against fields of other applications, Qt and GTK.
class AtspiFocusTrackerDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        permission = std::make_shared<AtspiAccessibilityPermission>();
        ASSERT_TRUE(accessibilityGrantedOnceAnswered(*permission));
        // The tracker is a member and so exists before the permission is answered; that it listens
        // is settled here, before the first launch.
        ASSERT_TRUE(tracker.isListening());
    }

    // Starts the application and waits until it is in front with its field focused.
    std::unique_ptr<TextFieldProcess> launch(TextFieldProcess::Options options)
    {
        auto program = std::make_unique<TextFieldProcess>(std::move(options));
        if (!program->start()) {
            ADD_FAILURE() << program->failure().toStdString();
            return nullptr;
        }
        // Unlike a failed start, a failed wait still returns the program, so a null pointer means
        // only that it did not start.
        EXPECT_TRUE(program->waitUntilInFront(workspace, tracker))
            << program->failure().toStdString();
        return program;
    }

    std::shared_ptr<AtspiAccessibilityPermission> permission;
    EwmhWorkspace workspace;
    AtspiFocusTracker tracker;
};

// A tracker that has seen the application's focus event, or one made after it, which searches.
struct TrackerCase
{
    const char *name;
    // True picks the fixture's tracker, false the one made after the launch.
    bool sawTheFocus;
};

const TrackerCase trackerCases[] = {
    {"focus seen by the tracker", true},
    {"focus from before the listening", false},
};

// Appends "answered" only once the awaited lookup has resumed. The list and the tracker are held
// by reference and have to outlive the task.
QCoro::Task<std::optional<AtspiBusElement>> lookupNotingItsAnswer(
    AtspiFocusTracker &focus, qint64 processId, QStringList &order)
{
    auto found = co_await focus.focusedBusElement(
        processId, std::chrono::steady_clock::now() + AtspiElement::messagingTimeout);
    order.append(u"answered"_s);
    co_return found;
}

TEST_F(AtspiFocusTrackerDesktopTest, BothLookupsFindTheSameFocusedField)
{
    using Toolkit = TextFieldProcess::Toolkit;
    const std::pair<const char *, TextFieldProcess::Options> fields[] = {
        {"Qt line", {.field = u"line"_s, .text = u"hello"_s}},
        {"Qt text area", {.field = u"area"_s, .text = u"first\nsecond"_s}},
        {"GTK entry", {.toolkit = Toolkit::gtk, .field = u"entry"_s, .text = u"hello"_s}},
        {"GTK text view", {.toolkit = Toolkit::gtk, .field = u"view"_s, .text = u"a\nb"_s}},
    };
    for (const auto &[fieldName, options] : fields) {
        const auto program = launch(options);
        ASSERT_TRUE(program);
        // Must come after launch: a tracker built earlier would see the focus event and no longer
        // test the search.
        AtspiFocusTracker late;
        ASSERT_TRUE(late.isListening());
        for (const TrackerCase &c : trackerCases) {
            SCOPED_TRACE(std::string(fieldName) + ", " + c.name);
            AtspiFocusTracker &focus = c.sawTheFocus ? tracker : late;

            const auto waited = focus.focusedElement(program->processId());
            const auto asynchronous = runTask(focus.focusedBusElement(
                program->processId(), std::chrono::steady_clock::now() + hangLimit));

            // Both are asserted before the comparison, which dereferences the first and would
            // accept no empty answer as agreement.
            ASSERT_TRUE(waited);
            ASSERT_TRUE(asynchronous);
            // The waiting call gives a different type, so its element is converted before the two
            // are compared.
            EXPECT_EQ(asynchronous, AtspiBusElement::of(*waited));
        }
    }
}

TEST_F(AtspiFocusTrackerDesktopTest, AHungApplicationLeavesTheThreadToItsEventsDuringTheLookup)
{
    for (const TrackerCase &c : trackerCases) {
        SCOPED_TRACE(c.name);
        // An application of its own for each case.
        const auto program = launch({.field = u"line"_s, .text = u"hello"_s});
        ASSERT_TRUE(program);
        AtspiFocusTracker late;
        ASSERT_TRUE(late.isListening());
        AtspiFocusTracker &focus = c.sawTheFocus ? tracker : late;
        QStringList order;
        QObject receiver;

        // The application cannot answer from here on, so only the deadline can end the lookup,
        // with no element found.
        program->suspend();
        // Starting the task has to give control back at its first wait. A lookup that blocked
        // would note "answered" before "returned".
        RunningTask lookup(lookupNotingItsAnswer(focus, program->processId(), order));
        order.append(u"returned"_s);
        // Queued, so it runs only when the event loop turns; "event" ahead of "answered" shows
        // that the thread was free during the lookup.
        QMetaObject::invokeMethod(
            &receiver, [&order] { order.append(u"event"_s); }, Qt::QueuedConnection);
        const auto found = lookup.wait();
        program->resume();

        EXPECT_EQ(order.join(u", "_s).toStdString(), "returned, event, answered");
        EXPECT_EQ(found, std::nullopt);
    }
}

} // namespace
} // namespace Quillo
