/*
 * Captures the selected text of a field in another application and writes an answer back into it,
 * then judges both by what that application reports. A test launches an application with a given
 * text and selection, runs the capture, and checks the returned context or goes on to use its
 * target. The fixture holds one service together with the workspace and focus tracker it works
 * with. launch waits on these same two objects and has to return before a capture is run. Later
 * tests hold the target against edits, slow answers and a suspended application.
 */
#include "Platform/Linux/AtspiAskSelectionService.h"

#include "Fakes/AccessibilityGranted.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/TextFieldProcess.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

using Availability = AskSelectionContext::Availability;
using Toolkit = TextFieldProcess::Toolkit;
using CaptureResult = Result<AskSelectionContext, Failure<AskFailure>>;

// Ask's capture and write-back on the headless desktop, with its real parts: AT-SPI, the window
// manager's active window and the fields of other applications, Qt and GTK.
class AtspiAskSelectionServiceDesktopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a null tracker or service.
        permission = std::make_shared<AtspiAccessibilityPermission>();
        ASSERT_TRUE(accessibilityGrantedOnceAnswered(*permission));
        // Made before the first launch, so it is already listening when the launched field gets
        // the focus.
        focus = std::make_shared<AtspiFocusTracker>();
        ASSERT_TRUE(focus->isListening());
        // The service gets the very workspace and tracker that launch waits on, so what launch has
        // seen in front and focused is known to the service's parts as well.
        service = std::make_unique<AtspiAskSelectionService>(
            AtspiAskInsertionTarget::Desktop {
                .accessibility = permission,
                .workspace = workspace,
                .focus = focus,
            },
            QCoreApplication::applicationPid());
    }

    // Starts the application and waits until it is in front with its field focused and holding
    // its text.
    std::unique_ptr<TextFieldProcess> launch(TextFieldProcess::Options options)
    {
        // Copied first, because the next statement moves the options away and the text is still
        // needed for the check at the end.
        const QString text = options.text;
        auto program = std::make_unique<TextFieldProcess>(std::move(options));
        if (!program->start()) {
            // The ASSERT macros need a function that returns void, so the failure is recorded by
            // hand and a null pointer returned. Callers have to assert the pointer before they use
            // it.
            ADD_FAILURE() << program->failure().toStdString();
            return nullptr;
        }
        if (!program->waitUntilInFront(*workspace, *focus)) {
            ADD_FAILURE() << program->failure().toStdString();
            return nullptr;
        }
        // A different text is recorded as a failure, but the program is still returned and the
        // test goes on.
        EXPECT_EQ(fieldText(*program), text);
        return program;
    }

    // Runs the capture to its end and passes on the result with its failure, for tests that expect
    // a refusal. Tests that expect success go through captured.
    CaptureResult capture() { return runTask(service->capture({})); }

    // The context of a capture that must succeed.
    AskSelectionContext captured()
    {
        // A failed capture is recorded and replaced by a default context, so the caller keeps
        // running. Tests that use the target therefore assert it before they dereference it.
        const CaptureResult result = capture();
        EXPECT_TRUE(result);
        return result ? result.value() : AskSelectionContext {};
    }

    // Runs a write to its end; an empty optional means that it succeeded. The callback answers
    // true each time, so a refusal from that side is not exercised here.
    static std::optional<Failure<AskFailure>> insert(
        AskInsertionTarget &target, const QString &text)
    {
        return runTask(target.insert(text, [] { return true; }, {}));
    }

    // Asks the application itself, not the accessibility side under test. A state that is not
    // there gives an empty string, just as an empty field does.
    static QString fieldText(TextFieldProcess &program)
    {
        return program.state().value_or(QJsonObject())[u"text"_s].toString();
    }

    // The service is declared last and so destroyed first, followed by the tracker, the workspace
    // and the permission.
    std::shared_ptr<AtspiAccessibilityPermission> permission;
    // Made together with the fixture, before SetUp runs; the tracker and the service wait there
    // until the permission has been answered.
    std::shared_ptr<EwmhWorkspace> workspace = std::make_shared<EwmhWorkspace>();
    std::shared_ptr<AtspiFocusTracker> focus;
    std::unique_ptr<AtspiAskSelectionService> service;
};

// One row of the capture table: the application to launch, and what the context must hold
// afterwards.
struct CaptureCase
{
    const char *name;
    // The selection is a pair of start and length in the toolkit's own count: (4, 5) in "say hello
    // there" is "hello", and a length of 0 is a caret alone.
    TextFieldProcess::Options options;
    Availability availability;
    // Empty for a caret alone.
    QString text;
    // False for read-only fields: their selection is still captured, but there is nothing to write
    // back to.
    bool hasTarget;
    // The voice bar's line, in English: the selection's length counts Unicode scalars.
    QString status;
};

TEST_F(AtspiAskSelectionServiceDesktopTest, FieldsGiveTheirSelectionAndATargetWhenTheyTakeText)
{
    // The status counts alike for both toolkits although their offsets differ. In "Grüße 👋 hi" the
    // selection starts at 6; Qt needs length 5 (two units for the emoji, then a space, "h" and
    // "i"), GTK needs 4, and both rows expect "4 characters selected".
    const CaptureCase cases[] = {
        {"Qt line, selection",
            {.field = u"line"_s, .text = u"say hello there"_s, .selection = std::pair(4, 5)},
            Availability::selected, u"hello"_s, true, u"5 characters selected"_s},
        {"Qt line, caret alone",
            {.field = u"line"_s, .text = u"hello"_s, .selection = std::pair(2, 0)},
            Availability::none, QString(), true, u"No text selected"_s},
        {"Qt text area, selection across lines",
            {.field = u"area"_s, .text = u"first\nsecond"_s, .selection = std::pair(3, 5)},
            Availability::selected, u"st\nse"_s, true, u"5 characters selected"_s},
        // Qt counts UTF-16 units: the emoji is two.
        {"Qt line, selection beyond the BMP",
            {.field = u"line"_s, .text = u"Grüße 👋 hi"_s, .selection = std::pair(6, 5)},
            Availability::selected, u"👋 hi"_s, true, u"4 characters selected"_s},
        {"Qt line, read-only",
            {.field = u"read-only"_s, .text = u"look only"_s, .selection = std::pair(0, 4)},
            Availability::selected, u"look"_s, false, u"4 characters selected"_s},
        {"GTK entry, selection",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"say hello there"_s,
                .selection = std::pair(4, 5)},
            Availability::selected, u"hello"_s, true, u"5 characters selected"_s},
        {"GTK entry, caret alone",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"hello"_s,
                .selection = std::pair(2, 0)},
            Availability::none, QString(), true, u"No text selected"_s},
        // GTK counts characters.
        {"GTK entry, selection beyond the BMP",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"Grüße 👋 hi"_s,
                .selection = std::pair(6, 4)},
            Availability::selected, u"👋 hi"_s, true, u"4 characters selected"_s},
        {"GTK text view, selection",
            {.toolkit = Toolkit::gtk,
                .field = u"view"_s,
                .text = u"first\nsecond"_s,
                .selection = std::pair(3, 5)},
            Availability::selected, u"st\nse"_s, true, u"5 characters selected"_s},
        {"GTK entry, read-only",
            {.toolkit = Toolkit::gtk,
                .field = u"read-only"_s,
                .text = u"look only"_s,
                .selection = std::pair(0, 4)},
            Availability::selected, u"look"_s, false, u"4 characters selected"_s},
    };
    // The expectations let the remaining rows run, while a failed launch ends the whole table.
    for (const CaptureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by the loop body, so each application is gone before the next one is launched.
        const auto program = launch(c.options);
        ASSERT_TRUE(program);

        const AskSelectionContext context = captured();

        EXPECT_EQ(context.availability, c.availability);
        EXPECT_EQ(context.text, c.text);
        EXPECT_EQ(context.target != nullptr, c.hasTarget);
        EXPECT_EQ(context.statusText(), c.status);
    }
}

TEST_F(AtspiAskSelectionServiceDesktopTest, PasswordsAndOverlongSelectionsFail)
{
    // 16001 letters lie below the 32000 of the range check and still fail, so a second, lower
    // bound applies. It does not count UTF-16 units, since
    // LongSelectionsWithinTheBoundsAreCaptured gets 20000 of them through.
    const std::tuple<const char *, TextFieldProcess::Options, AskFailure> cases[] = {
        {"Qt password", {.field = u"password"_s, .text = u"secret"_s, .selection = std::pair(0, 6)},
            AskFailure::sensitiveTarget},
        {"GTK password",
            {.toolkit = Toolkit::gtk,
                .field = u"password"_s,
                .text = u"secret"_s,
                .selection = std::pair(0, 6)},
            AskFailure::sensitiveTarget},
        // A range over 32000 is not read.
        {"32001 letters",
            {.field = u"line"_s, .text = QString(32001, u'a'), .selection = std::pair(0, 32001)},
            AskFailure::selectionTooLong},
        {"16001 letters",
            {.field = u"line"_s, .text = QString(16001, u'a'), .selection = std::pair(0, 16001)},
            AskFailure::selectionTooLong},
    };
    for (const auto &[name, options, failure] : cases) {
        SCOPED_TRACE(name);
        // launch takes its options by value, so the move inside it leaves the row of the table
        // intact.
        const auto program = launch(options);
        ASSERT_TRUE(program);

        const CaptureResult result = capture();

        // Fatal, because a result that succeeded has no error to compare on the next line.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), Failure<AskFailure>(failure));
    }
}

TEST_F(AtspiAskSelectionServiceDesktopTest, LongSelectionsWithinTheBoundsAreCaptured)
{
    // 10000 characters beyond the BMP: 20000 UTF-16 units.
    QString emoji;
    for (int index = 0; index < 10000; ++index)
        emoji += u"😀"_s;
    // The length is the string's size, 20000, since Qt's selection counts UTF-16 units. That stays
    // under the 32000 of the range check, and as 10000 characters under the 16001 that are
    // refused.
    const auto program
        = launch({.field = u"line"_s, .text = emoji, .selection = std::pair(0, emoji.size())});
    ASSERT_TRUE(program);

    const AskSelectionContext context = captured();

    EXPECT_EQ(context.availability, Availability::selected);
    EXPECT_EQ(context.text, emoji);
}

// The reads of the capture wait for the application as long as the bus lets them.
TEST_F(AtspiAskSelectionServiceDesktopTest, AFieldThatAnswersSlowlyIsCaptured)
{
    // Each answer about the selection takes longer than a call after the capture may wait.
    const auto program = launch(
        {.field = u"slow-selection"_s, .text = u"say hello there"_s, .selection = std::pair(4, 5)});
    ASSERT_TRUE(program);

    // A read that gave up on the slow field would show here as a failed capture.
    const AskSelectionContext context = captured();

    EXPECT_EQ(context.availability, Availability::selected);
    EXPECT_EQ(context.text, u"hello"_s);
}

TEST_F(AtspiAskSelectionServiceDesktopTest,
    AWriteBringsTheFieldForwardAndReplacesExactlyTheSelectionOnce)
{
    // Offsets in each toolkit's count: "Grüße 👋 " is 9 UTF-16 units and 8 characters.
    const std::pair<const char *, TextFieldProcess::Options> cases[] = {
        {"Qt line",
            {.field = u"line"_s, .text = u"Grüße 👋 hello 👋 Grüße"_s, .selection = std::pair(9, 5)}},
        {"GTK entry",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"Grüße 👋 hello 👋 Grüße"_s,
                .selection = std::pair(8, 5)}},
    };
    for (const auto &[name, options] : cases) {
        SCOPED_TRACE(name);
        const auto program = launch(options);
        ASSERT_TRUE(program);
        const AskSelectionContext context = captured();
        ASSERT_EQ(context.text, u"hello"_s);
        // The target is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(context.target);
        // Another window in front meanwhile, as the Ask panel is when its button is clicked.
        const auto other = launch({.field = u"line"_s});
        // This window's field is empty and has the focus, so an answer that went to whatever is in
        // front would show up in it.
        ASSERT_TRUE(other);

        // An empty optional is success: the write was made although the target's window was not in
        // front.
        EXPECT_EQ(insert(*context.target, u"Hallo 🌍"_s), std::nullopt);

        // With no application in front, the default value stands in for it, so the comparison
        // fails instead of reading an empty optional.
        EXPECT_EQ(workspace->frontmostApplication().value_or(RunningApplication {}).processId,
            program->processId());
        EXPECT_EQ(fieldText(*other), QString());
        // The emoji before the selection exposes a wrong count. With GTK's start of 8 used on the
        // Qt field, the replaced range would be " hell" and the "o" would stay behind.
        EXPECT_EQ(fieldText(*program), u"Grüße 👋 Hallo 🌍 👋 Grüße"_s);
        // A target serves for one write. The second attempt has to be refused as changed and must
        // leave the field as the first one made it.
        EXPECT_FALSE(runTask(context.target->checkValidity()));
        EXPECT_EQ(
            insert(*context.target, u"again"_s), Failure<AskFailure>(AskFailure::targetChanged));
        EXPECT_EQ(fieldText(*program), u"Grüße 👋 Hallo 🌍 👋 Grüße"_s);
    }
}

TEST_F(AtspiAskSelectionServiceDesktopTest, AnEditAfterTheCaptureEndsTheTargetForGood)
{
    const std::pair<const char *, TextFieldProcess::Options> cases[] = {
        {"Qt line", {.field = u"line"_s, .text = u"say hello"_s, .selection = std::pair(4, 5)}},
        {"GTK entry",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"say hello"_s,
                .selection = std::pair(4, 5)}},
    };
    for (const auto &[name, options] : cases) {
        SCOPED_TRACE(name);
        const auto program = launch(options);
        ASSERT_TRUE(program);
        const AskSelectionContext context = captured();
        ASSERT_TRUE(context.target);
        // Valid before the edit, so that the later refusal can only come from what happens in
        // between.
        ASSERT_TRUE(runTask(context.target->checkValidity()));

        // The application's own report shows that the edit has happened, before the target is
        // asked about it.
        program->send("type x");
        ASSERT_TRUE(program->waitFor(u"text"_s));
        // Asked repeatedly while events are processed, since the news of the edit may reach this
        // process later than the application's report.
        EXPECT_TRUE(processEventsUntil([&] { return !runTask(context.target->checkValidity()); }));
        // The same text and selection as at the capture.
        program->send("reset");
        ASSERT_TRUE(program->waitFor(u"text"_s,
            [](const QJsonObject &report) { return report[u"text"_s] == u"say hello"_s; }));

        // A comparison of text and offsets would succeed again by now, so this answer shows that
        // the target remembers having ended.
        EXPECT_FALSE(runTask(context.target->checkValidity()));
        EXPECT_EQ(
            insert(*context.target, u"answer"_s), Failure<AskFailure>(AskFailure::targetChanged));
        // A write that slipped through would have made this "say answer".
        EXPECT_EQ(fieldText(*program), u"say hello"_s);
    }
}

TEST_F(AtspiAskSelectionServiceDesktopTest, AnUnconfirmedWriteFailsAndKeepsTheSelectedText)
{
    // The field answers a change after the messaging time-out.
    const auto program
        = launch({.field = u"slow"_s, .text = u"say hello"_s, .selection = std::pair(4, 5)});
    ASSERT_TRUE(program);
    const AskSelectionContext context = captured();
    ASSERT_TRUE(context.target);

    // The failure is writeFailed and not targetChanged: the target was still valid when the write
    // began, but the change was not confirmed in time.
    EXPECT_EQ(insert(*context.target, u"answer"_s), Failure<AskFailure>(AskFailure::writeFailed));

    // The insertion lands late; what was selected is still there beside it.
    ASSERT_TRUE(program->waitFor(u"text"_s));
    // The answer stands at offset 9, the end of the selection (4 + 5), and "hello" is untouched.
    // Were the selection removed first, an unconfirmed write could lose the user's text.
    EXPECT_EQ(fieldText(*program), u"say helloanswer"_s);
    // The late insertion is itself a change of the field, so the target has ended and the answer
    // cannot be inserted twice.
    EXPECT_EQ(insert(*context.target, u"again"_s), Failure<AskFailure>(AskFailure::targetChanged));
}

TEST_F(AtspiAskSelectionServiceDesktopTest, AHungApplicationIsNoValidTarget)
{
    const auto program
        = launch({.field = u"line"_s, .text = u"say hello"_s, .selection = std::pair(4, 5)});
    ASSERT_TRUE(program);
    const AskSelectionContext context = captured();
    ASSERT_TRUE(context.target);

    // While suspended, the application answers no call, so the check has to come to an end by
    // itself.
    program->suspend();
    const bool valid = runTask(context.target->checkValidity());
    // The answer is kept in a variable and judged only after this, so the application is running
    // again before anything else is done with it.
    program->resume();

    EXPECT_FALSE(valid);
}

} // namespace
} // namespace Quillo
