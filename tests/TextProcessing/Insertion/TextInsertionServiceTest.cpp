/*
 * Tests the text insertion service over fakes for the desktop, the pasteboard, the keyboard and
 * the clock. A test first captures the focused element as a target, then changes the fakes to
 * stage a situation, and runs an insertion against that target. The insertion moves on in virtual
 * time, so the elapsed times in the expected log lines are exact. Outcomes are checked from
 * several sides: the returned error, the text in the fake field, the pasteboard's contents and
 * history, the posted keys and the log lines. Table-driven tests share one fixture between their
 * cases, so their loops set back what an earlier case changed before they arrange the next one.
 */
#include "TextProcessing/Insertion/TextInsertionService.h"

#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/FakeAccessibility.h"
#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeKeyboard.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/InMemoryPasteboard.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "TextProcessing/Insertion/PasteboardSession.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

constexpr qint64 editorProcess = 4242;
// Handed to the service as its own process id. With an application of this id in front, a capture
// yields neither a target nor an application name.
constexpr qint64 ownProcess = 77;
const QDateTime editorLaunch(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);

using Key = SyntheticKey;
using KeyEvent = FakeKeyboard::Event;

// The user's pasteboard before a paste: one item in several types.
const PasteboardSnapshot userPasteboard {{
    {u"text/plain"_s, "clipped \xe2\x9c\x93"},
    {u"text/html"_s, "<b>clipped</b>"},
    {u"image/png"_s, QByteArray("\x89PNG\r\n\x1a\n\x00\x01", 10)},
    {u"application/x-custom"_s, QByteArray("\x00\xff\x10", 3)},
}};

// The text service over an in-memory desktop: a text editor in front whose window holds a
// focused text field with "Hello world", "world" selected. Pasting into the field (V with
// Control) replaces its selection with the pasteboard's text, as a real field would.
class TextInsertionServiceTest : public testing::Test
{
public:
    TextInsertionServiceTest()
    {
        // The body runs after the service has been built, so what is set here reaches it through
        // the shared fakes.
        permission->granted = true;
        workspace->frontmost = editor;
        application = focus->element(AccessibleRole::other, nullptr, editorProcess);
        window = focus->element(AccessibleRole::other, application);
        // The window has to exist by now, because textField() stores the current value of `window`
        // in the element it makes.
        field = textField(window);
        field->text = u"Hello world"_s;
        // "Hello world" has "world" at offset 6 with length 5, so inserting "text" gives "Hello
        // text".
        field->selectionStart = 6;
        field->selectionLength = 5;
        focus->focus(field);
        pasteboard->item = userPasteboard;
        // Stands in for the target application's answer to the paste keys. It reads the focus and
        // the pasteboard at the moment of the paste, so a test sees what a real target would find
        // there then, not what was there when the insertion began.
        keyboard->onPaste = [this](bool withShift) {
            ++pastes;
            pastedWithShift = withShift;
            const auto focused = focus->focusedElement(editorProcess);
            const auto text = pasteboard->data(Pasteboard::plainTextType);
            if (!focused || !text)
                return;
            // The downcast holds because the elements in these tests all come from the fake focus
            // object.
            auto &element = static_cast<FakeAccessibleElement &>(*focused);
            // The selection is not moved after the replacement. A second paste into the same field
            // starts at offset 6 again: "Hello one" becomes "Hello two". QString::replace stops at
            // the end of the text when the length reaches past it.
            element.text.replace(
                element.selectionStart, element.selectionLength, QString::fromUtf8(*text));
        };
    }

    // A settable text field in the editor's window.
    std::shared_ptr<FakeAccessibleElement> textField(std::shared_ptr<FakeAccessibleElement> parent,
        AccessibleRole role = AccessibleRole::textField)
    {
        auto made = focus->element(role, std::move(parent));
        made->fakeWindow = window;
        // Settable is what sends an insertion down the accessibility write. Tests of the paste
        // turn it off, or put the field into a web page.
        made->settable = true;
        return made;
    }

    // `depth` elements of the given role stacked below `top`; the last one.
    std::shared_ptr<FakeAccessibleElement> nest(
        std::shared_ptr<FakeAccessibleElement> top, int depth, AccessibleRole role)
    {
        // With a depth of 0 the loop does not run and `top` itself comes back. Otherwise `top` is
        // exactly `depth` parents above the result, which the limit tests count on.
        auto element = std::move(top);
        for (int level = 0; level < depth; ++level) {
            element = focus->element(role, element);
            element->fakeWindow = window;
        }
        return element;
    }

    // Gives null both when the capture fails and when it succeeds without a target. Tests that
    // have to tell the two apart call captureTarget() themselves.
    std::shared_ptr<const TextInsertionTarget> capture()
    {
        const auto captured = service.captureTarget();
        if (!captured)
            return nullptr;
        return captured.value().target;
    }

    // Runs an insertion to its end, moving the clock on by a millisecond whenever the
    // insertion waits; `during` runs at each step with the time elapsed.
    std::optional<TextInsertionError> insert(const QString &text,
        std::shared_ptr<const TextInsertionTarget> target,
        const std::function<void(std::chrono::milliseconds)> &during = {})
    {
        // The stop token is taken from `stop` here. A test that needs a fresh stop source has to
        // replace it before this call, while a request made during the run still reaches the
        // insertion.
        RunningTask running(service.insertText(text, std::move(target), stop.get_token()));
        std::chrono::milliseconds elapsed {0};
        // Lets the insertion run as far as it can before time moves. One that has nothing to wait
        // for ends here, which is why many log lines expect elapsed_ms=0.
        processPendingEvents();
        // The 10 s are virtual time and lie far above the longest insertion expected here, 600 ms.
        // They turn an insertion that hangs into a failed test instead of an endless loop.
        while (!running.isFinished() && elapsed < 10s) {
            clock.advance(1ms);
            ++elapsed;
            // Runs after the clock has moved but before the insertion is resumed, so a change made
            // at 100 ms is in place when the insertion sees that moment.
            if (during)
                during(elapsed);
            processPendingEvents();
        }
        EXPECT_TRUE(running.isFinished());
        // An unfinished task has no result to read. The error given instead is one that no test
        // here expects, so the comparison in the test fails as well.
        return running.isFinished() ? running.result() : TextInsertionError::noFocusedTarget;
    }

    // Captures and inserts in one go, for tests that have nothing to change between the two steps.
    std::optional<TextInsertionError> insertIntoField(
        const QString &text, const std::function<void(std::chrono::milliseconds)> &during = {})
    {
        const auto target = capture();
        EXPECT_TRUE(target);
        return insert(text, target, during);
    }

    // Reads the sink in `log`, and checks along the way that each entry has the expected category
    // and level. An entry of another kind fails the test even if its text would match.
    QStringList logLines() const
    {
        QStringList lines;
        for (const auto &entry : log->entries()) {
            EXPECT_EQ(entry.category, LogCategory::textInsertion);
            EXPECT_EQ(entry.level, LogLevel::info);
            lines.append(entry.line);
        }
        return lines;
    }

    // The paste keys, from Control down at `start`, 10 ms apart.
    static QList<KeyEvent> pasteKeys(std::chrono::nanoseconds start, bool withShift = false)
    {
        // The order of entries matters, as the whole list is compared. With Shift, it goes down
        // after Control and up before it, though both pairs share their times: 0 ms down and 30 ms
        // up, with V down at 10 ms and up at 20 ms.
        QList<KeyEvent> keys {{Key::control, true, start}};
        if (withShift)
            keys.append({Key::shift, true, start});
        keys.append({{Key::v, true, start + 10ms}, {Key::v, false, start + 20ms}});
        if (withShift)
            keys.append({Key::shift, false, start + 30ms});
        keys.append({Key::control, false, start + 30ms});
        return keys;
    }

    const RunningApplication editor {editorProcess, editorLaunch, u"Text Editor"_s};
    // Members are initialised in the order of their declaration. The clock comes before the focus,
    // the keyboard and the service, which are all built with it.
    ManualClock clock;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    // Declared after `log`, which it is built from. Giving `log` a new sink does not change this
    // object, so a test that does so also installs a ScopedLogSink of its own.
    ScopedLogSink logSink {log};
    std::shared_ptr<FakeAccessibilityPermission> permission
        = std::make_shared<FakeAccessibilityPermission>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeAccessibilityFocus> focus = std::make_shared<FakeAccessibilityFocus>(clock);
    std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
    std::shared_ptr<FakeKeyboard> keyboard = std::make_shared<FakeKeyboard>(clock);
    // Comes after the fakes it is built from. Tests change those fakes in place and do not put new
    // objects into their pointers.
    TextInsertionService service {{
        .accessibility = permission,
        .workspace = workspace,
        .focus = focus,
        .pasteboard = pasteboard,
        .keyEvents = keyboard,
        .ownProcessId = ownProcess,
        .clock = &clock,
    }};
    // A stop that was requested cannot be taken back, so loops with a stopping case assign a new
    // source for each case.
    std::stop_source stop;
    std::shared_ptr<FakeAccessibleElement> application;
    std::shared_ptr<FakeAccessibleElement> window;
    // The element that tests look at after an insertion. Loops replace it with a fresh one, and
    // the case functions read it through the fixture when they run, so they act on the current
    // one.
    std::shared_ptr<FakeAccessibleElement> field;
    int pastes = 0;
    bool pastedWithShift = false;
};

// Capture

TEST_F(TextInsertionServiceTest, CapturesTheFocusedFieldWithItsApplicationAndWindow)
{
    const auto captured = service.captureTarget();

    ASSERT_TRUE(captured);
    EXPECT_EQ(captured.value().applicationName, u"Text Editor"_s);
    const auto &target = captured.value().target;
    ASSERT_TRUE(target);
    EXPECT_EQ(target->element, field);
    EXPECT_EQ(target->window, window);
    EXPECT_EQ(target->processIdentifier, editorProcess);
    EXPECT_EQ(target->applicationLaunchDate, editorLaunch);
    EXPECT_EQ(target->roleCategory, TextInsertionRoleCategory::textField);
    EXPECT_FALSE(target->isWebContent);
    EXPECT_FALSE(target->isTerminal);
    EXPECT_EQ(target->applicationName, u"Text Editor"_s);
}

TEST_F(TextInsertionServiceTest, WithoutAccessibilityNothingIsCapturedOrWritten)
{
    // Captured while access is still granted. The refusal of the insertion below therefore comes
    // from its own check and not from a missing target.
    const auto target = capture();
    permission->granted = false;

    const auto captured = service.captureTarget();
    ASSERT_FALSE(captured);
    EXPECT_EQ(captured.error(), TextInsertionError::accessibilityRequired);
    EXPECT_EQ(insert(u"text"_s, target), TextInsertionError::accessibilityRequired);
    EXPECT_EQ(field->writes, 0);
    EXPECT_TRUE(pasteboard->history.isEmpty());
    // A lack of permission leaves no log line, unlike a changed target, which is logged as
    // notApplied.
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TextInsertionServiceTest, FieldsThatAreNoTargetLeaveTheApplicationNameAlone)
{
    struct Case
    {
        const char *name;
        std::function<void(TextInsertionServiceTest &)> arrange;
        std::optional<QString> applicationName;
        // Sets a password field apart from the other elements that give no target. The application
        // name is still reported for both.
        bool refusedAsSecure = false;
    };
    const QString editorName = u"Text Editor"_s;
    const Case cases[] = {
        {"no application in front", [](auto &t) { t.workspace->frontmost.reset(); }, std::nullopt},
        {"this program in front",
            [](auto &t) {
                t.workspace->frontmost = RunningApplication {ownProcess, {}, u"Q"_s};
            },
            std::nullopt},
        {"nothing focused", [](auto &t) { t.focus->clear(); }, editorName},
        {"a password field",
            [](auto &t) { t.focus->focus(t.textField(t.window, AccessibleRole::secureTextField)); },
            editorName, true},
        {"a part of a password field six levels below it",
            [](auto &t) {
                // The focused element is an ordinary text field, and the password field is its
                // sixth parent. Six parents are still searched, so the capture is refused as
                // secure.
                const auto secure = t.textField(t.window, AccessibleRole::secureTextField);
                t.focus->focus(t.nest(secure, 6, AccessibleRole::textField));
            },
            editorName, true},
        {"a button",
            [](auto &t) { t.focus->focus(t.focus->element(AccessibleRole::other, t.window)); },
            editorName},
        {"a label seven levels below a field",
            [](auto &t) { t.focus->focus(t.nest(t.field, 7, AccessibleRole::other)); }, editorName},
        {"a field of an application behind the one in front",
            [](auto &t) {
                // With no focus found in the front process, the desktop's focus is used instead.
                // It belongs to process 99 while 4242 is in front, so it is not accepted.
                t.focus->findsProcessFocus = false;
                t.focus->systemFocused = t.focus->element(AccessibleRole::textField, nullptr, 99);
            },
            editorName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextInsertionServiceTest &test = *this;
        // Undoes what the previous case may have changed: the front application, the lookup of the
        // process focus and the focused element.
        workspace->frontmost = editor;
        focus->findsProcessFocus = true;
        focus->focus(field);
        c.arrange(test);

        const auto captured = service.captureTarget();

        // Having no target is not an error. The capture succeeds with an empty target, which the
        // next line checks.
        ASSERT_TRUE(captured);
        EXPECT_FALSE(captured.value().target);
        EXPECT_EQ(captured.value().applicationName, c.applicationName);
        EXPECT_EQ(captured.value().refusedAsSecure, c.refusedAsSecure);
    }
}

TEST_F(TextInsertionServiceTest, TheWalksUpTheTreeStopAtTheirLimits)
{
    struct Case
    {
        const char *name;
        // Builds the focused element; returns the element expected as the target, if any.
        std::function<std::shared_ptr<FakeAccessibleElement>(TextInsertionServiceTest &)> arrange;
        bool webContent = false;
    };
    const Case cases[] = {
        {"a label six levels below a field gives the field",
            [](auto &t) {
                // Six steps up from the label reach the field. With seven, as in the test above,
                // there is no target.
                t.focus->focus(t.nest(t.field, 6, AccessibleRole::other));
                return t.field;
            }},
        {"a field seven levels below a password field is open",
            [](auto &t) {
                const auto secure = t.textField(t.window, AccessibleRole::secureTextField);
                // One level more than the password case above. The password field is now the
                // seventh parent, past the end of the search, so the focused field is accepted.
                const auto open = t.nest(secure, 7, AccessibleRole::textField);
                t.focus->focus(open);
                return open;
            }},
        {"a field 32 levels below a web page is web content",
            [](auto &t) {
                const auto page = t.focus->element(AccessibleRole::webArea, t.window);
                // The 31 nested elements and the field itself make 32 levels, the last depth at
                // which the page is still found. The next case nests 32 and lands on level 33.
                const auto input = t.textField(t.nest(page, 31, AccessibleRole::other));
                t.focus->focus(input);
                return input;
            },
            true},
        {"a field 33 levels below a web page is not",
            [](auto &t) {
                const auto page = t.focus->element(AccessibleRole::webArea, t.window);
                const auto input = t.textField(t.nest(page, 32, AccessibleRole::other));
                t.focus->focus(input);
                return input;
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = c.arrange(*this);

        const auto target = capture();

        ASSERT_TRUE(target);
        EXPECT_EQ(target->element, expected);
        EXPECT_EQ(target->isWebContent, c.webContent);
    }
}

TEST_F(TextInsertionServiceTest, RolesGiveTheCategoryOfTheLogLines)
{
    struct Case
    {
        AccessibleRole role;
        // The four named roles count as targets even when their value is not settable. An element
        // of role other needs to be settable to count.
        bool settable;
        TextInsertionRoleCategory category;
        // A terminal shares the textArea category in the log, so this flag is what tells it apart.
        // The paste depends on it for the added Shift.
        bool terminal;
    };
    using R = AccessibleRole;
    using C = TextInsertionRoleCategory;
    const Case cases[] = {
        {R::textField, false, C::textField, false},
        {R::textArea, false, C::textArea, false},
        {R::comboBox, false, C::comboBox, false},
        {R::terminal, false, C::textArea, true},
        {R::other, true, C::other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.category).toStdString());
        const auto element = textField(window, c.role);
        element->settable = c.settable;
        focus->focus(element);

        const auto target = capture();

        ASSERT_TRUE(target);
        EXPECT_EQ(target->roleCategory, c.category);
        EXPECT_EQ(target->isTerminal, c.terminal);
    }
}

TEST_F(TextInsertionServiceTest, WithoutAFocusInTheApplicationTheDesktopFocusCounts)
{
    focus->findsProcessFocus = false;

    EXPECT_EQ(capture()->element, field);

    // Now neither the application nor the desktop has a focus. The capture still succeeds and
    // names the application, but has no target.
    focus->systemFocused.reset();
    const auto captured = service.captureTarget();
    ASSERT_TRUE(captured);
    EXPECT_FALSE(captured.value().target);
    EXPECT_EQ(captured.value().applicationName, u"Text Editor"_s);
}

// Validation

TEST_F(TextInsertionServiceTest, AChangedTargetIsRefusedBeforeAnythingIsWritten)
{
    struct Case
    {
        const char *name;
        std::function<void(TextInsertionServiceTest &)> change;
        // The default covers every case but the revoked permission, which is reported as its own
        // error.
        TextInsertionError error = TextInsertionError::targetChanged;
    };
    const Case cases[] = {
        {"accessibility revoked", [](auto &t) { t.permission->granted = false; },
            TextInsertionError::accessibilityRequired},
        {"no application in front", [](auto &t) { t.workspace->frontmost.reset(); }},
        {"another application in front",
            [](auto &t) {
                t.workspace->frontmost = RunningApplication {99, {}, u"Other"_s};
            }},
        {"the application relaunched under the same process id",
            [](auto &t) { t.workspace->frontmost->launchDate = editorLaunch.addSecs(60); }},
        {"the element now in another process", [](auto &t) { t.field->fakeProcessId = 99; }},
        {"the element's process unknown", [](auto &t) { t.field->fakeProcessId.reset(); }},
        {"the element in another window",
            [](auto &t) { t.field->fakeWindow = t.focus->element(AccessibleRole::other); }},
        {"the element out of its window", [](auto &t) { t.field->fakeWindow.reset(); }},
        {"the element no longer editable",
            [](auto &t) {
                // Both have to change to make the element unfit: a textField is accepted even when
                // not settable, and an element of role other is accepted when settable.
                t.field->settable = false;
                t.field->fakeRole = AccessibleRole::other;
            }},
        {"the element of another role",
            [](auto &t) { t.field->fakeRole = AccessibleRole::textArea; }},
        {"the element turned into a password field",
            [](auto &t) { t.field->fakeRole = AccessibleRole::secureTextField; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        permission->granted = true;
        workspace->frontmost = editor;
        field = textField(window);
        focus->focus(field);
        // Has to come before the change below, so that the target describes the state the
        // insertion compares with.
        const auto target = capture();
        ASSERT_TRUE(target);
        // A new log for each case keeps the lines of earlier cases out of the comparison.
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);
        c.change(*this);

        EXPECT_EQ(insert(u"text"_s, target), c.error);

        EXPECT_EQ(field->writes, 0);
        EXPECT_TRUE(pasteboard->history.isEmpty());
        EXPECT_TRUE(keyboard->events.isEmpty());
        if (c.error == TextInsertionError::targetChanged) {
            // The role in the line is the one from the capture: it stays textField even where the
            // case has turned the element into a text area.
            EXPECT_EQ(logLines(),
                QStringList {u"text insertion role=textField target_match=changed strategy=none "
                             u"outcome=notApplied ax_error=0 elapsed_ms=0"_s});
        } else {
            EXPECT_TRUE(logLines().isEmpty());
        }
    }
}

TEST_F(TextInsertionServiceTest, WindowsAndLaunchDatesMatchWhenBothAreAbsent)
{
    // No window at capture and none at insertion count as the same window. Once the field gains a
    // window, below, the match fails.
    field->fakeWindow.reset();
    workspace->frontmost->launchDate.reset();
    const auto target = capture();
    // Without a launch date at capture there is nothing to compare a later one with.
    workspace->frontmost->launchDate = editorLaunch;

    EXPECT_EQ(insert(u"text"_s, target), std::nullopt);
    EXPECT_EQ(field->text, u"Hello text"_s);

    field->fakeWindow = window;
    EXPECT_EQ(insert(u"text"_s, target), TextInsertionError::targetChanged);
}

// The accessibility write

TEST_F(TextInsertionServiceTest, TheTextReplacesTheSelectionInOneWriteAndOneLogLine)
{
    const auto target = capture();
    // Time passes inside the write itself, 12.9 ms of it, which the log line gives as 12. The
    // write makes no use of waiting, so insert() does not move the clock on.
    field->onWrite = [this] { clock.advance(12ms + 900us); };

    EXPECT_EQ(insert(u"Grüße, 東京 ✓"_s, target), std::nullopt);

    EXPECT_EQ(field->text, u"Hello Grüße, 東京 ✓"_s);
    EXPECT_EQ(field->writes, 1);
    EXPECT_TRUE(pasteboard->history.isEmpty());
    EXPECT_TRUE(keyboard->events.isEmpty());
    // Whole milliseconds, rounded down.
    EXPECT_EQ(logLines(),
        QStringList {u"text insertion role=textField target_match=exact strategy=ax "
                     u"outcome=delivered ax_error=0 elapsed_ms=12"_s});
}

TEST_F(TextInsertionServiceTest, EmptyTextIsNotDeliveredButWhiteSpaceIs)
{
    const auto target = capture();

    // Empty text succeeds without touching the field. The selected "world" stays, where a write of
    // nothing would have deleted it.
    EXPECT_EQ(insert(QString(), target), std::nullopt);
    EXPECT_EQ(field->writes, 0);
    EXPECT_TRUE(logLines().isEmpty());

    EXPECT_EQ(insert(u"  "_s, target), std::nullopt);
    // The space after "Hello" stays and two more replace "world", which makes three.
    EXPECT_EQ(field->text, u"Hello   "_s);
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(TextInsertionServiceTest, AFailedWriteIsUnconfirmedAndNeverPasted)
{
    const auto target = capture();
    // A write that failed may still have changed the field, so its outcome counts as uncertain.
    // Pasting after it could put the text in twice.
    field->writeError = AccessibilityError::communicationFailed;

    EXPECT_EQ(insert(u"text"_s, target), TextInsertionError::writeUnconfirmed);

    EXPECT_EQ(field->writes, 1);
    EXPECT_TRUE(pasteboard->history.isEmpty());
    EXPECT_TRUE(keyboard->events.isEmpty());
    // A failed write logs two lines. The first carries the accessibility error and no time, the
    // second closes the insertion with its time and ax_error=0.
    EXPECT_EQ(logLines(),
        (QStringList {
            u"text insertion role=textField target_match=exact strategy=ax outcome=uncertain "
            u"ax_error=2"_s,
            u"text insertion role=textField target_match=exact strategy=ax outcome=uncertain "
            u"ax_error=0 elapsed_ms=0"_s,
        }));
}

TEST_F(TextInsertionServiceTest, AStopBeforeTheWriteWritesNothing)
{
    const auto target = capture();
    // The stop comes while the target is being checked.
    workspace->onRead = [this](int) { stop.request_stop(); };

    insert(u"text"_s, target);

    EXPECT_EQ(field->writes, 0);
    EXPECT_EQ(logLines(),
        QStringList {u"text insertion role=textField target_match=exact strategy=ax "
                     u"outcome=cancelled ax_error=0 elapsed_ms=0"_s});
}

TEST_F(TextInsertionServiceTest, AFieldThatTakesNoWriteIsPastedInto)
{
    struct Case
    {
        const char *name;
        // Either the answer or the error of asking for it. An error is treated like a no, and the
        // paste can follow because nothing has been written yet.
        Result<bool, AccessibilityError> settable;
        int axError;
    };
    const Case cases[] = {
        {"not settable", false, 0},
        {"settability unknown", AccessibilityError::applicationGone, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fresh field is empty, so its whole text after the paste is the inserted one.
        field = textField(window);
        field->settable = c.settable;
        focus->focus(field);
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);

        EXPECT_EQ(insertIntoField(u"pasted"_s), std::nullopt);

        EXPECT_EQ(field->text, u"pasted"_s);
        EXPECT_EQ(field->writes, 0);
        // The write that was not tried has a line of its own, without a time, ahead of the paste's
        // line. Of the two, that first line is where the accessibility error shows up.
        EXPECT_EQ(logLines(),
            (QStringList {
                u"text insertion role=textField target_match=exact strategy=ax "
                u"outcome=notApplied ax_error=%1"_s.arg(c.axError),
                u"text insertion role=textField target_match=exact strategy=paste "
                u"outcome=delivered ax_error=0 elapsed_ms=310"_s,
            }));
    }
}

// The paste

TEST_F(TextInsertionServiceTest, WebPagesArePastedIntoAndThePasteboardComesBack)
{
    // The field below is settable, yet it gets no accessibility write: being inside a web page is
    // enough to choose the paste. There is also no ax line in the log, unlike for a field that is
    // not settable.
    const auto page = focus->element(AccessibleRole::webArea, window);
    field = textField(page);
    focus->focus(field);
    const auto target = capture();
    ASSERT_TRUE(target->isWebContent);
    // Taken right before the insertion. As the first key is expected at this very time, the steps
    // before it must not wait.
    const auto start = clock.uptime();

    EXPECT_EQ(insert(u"Grüße ✓"_s, target), std::nullopt);

    EXPECT_EQ(field->text, u"Grüße ✓"_s);
    EXPECT_EQ(field->writes, 0);
    EXPECT_EQ(keyboard->events, pasteKeys(start));
    EXPECT_FALSE(pastedWithShift);
    // Our one item, then the user's back.
    ASSERT_EQ(pasteboard->history.size(), 2);
    const auto &ours = pasteboard->history.front().representations;
    ASSERT_EQ(ours.size(), 2);
    EXPECT_EQ(ours[0], std::pair(Pasteboard::plainTextType, u"Grüße ✓"_s.toUtf8()));
    EXPECT_EQ(ours[1].first, u"app.quillo.mac.text-insertion-session"_s);
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s)
                    .match(QString::fromUtf8(ours[1].second))
                    .hasMatch());
    EXPECT_EQ(pasteboard->item, userPasteboard);
    // The last key goes up at 30 ms and the line says 310, so 280 ms pass after the keys before
    // the insertion counts as finished.
    EXPECT_EQ(logLines(),
        QStringList {u"text insertion role=textField target_match=exact strategy=paste "
                     u"outcome=delivered ax_error=0 elapsed_ms=310"_s});
}

TEST_F(TextInsertionServiceTest, EveryPasteHasItsOwnMarker)
{
    field->settable = false;
    const auto target = capture();

    insert(u"one"_s, target);
    insert(u"two"_s, target);

    // Each paste writes twice, its own item and the restore, so the two items of ours are at 0 and
    // 2. Their second representations share a type, which leaves the marker's bytes to differ.
    ASSERT_EQ(pasteboard->history.size(), 4);
    EXPECT_NE(pasteboard->history[0].representations[1], pasteboard->history[2].representations[1]);
}

TEST_F(TextInsertionServiceTest, TerminalsPasteWithShift)
{
    field = textField(window, AccessibleRole::terminal);
    field->settable = false;
    focus->focus(field);
    const auto target = capture();
    const auto start = clock.uptime();

    EXPECT_EQ(insert(u"ls"_s, target), std::nullopt);

    EXPECT_EQ(keyboard->events, pasteKeys(start, true));
    EXPECT_TRUE(pastedWithShift);
    EXPECT_EQ(field->text, u"ls"_s);
}

TEST_F(TextInsertionServiceTest, AnEmptyPasteboardIsLeftEmpty)
{
    field->settable = false;
    // A representation without bytes is not brought back: the pasteboard ends with no
    // representations at all. The restore still has to run, since it is what removes our text.
    pasteboard->item = {{{u"text/plain"_s, QByteArray()}}};
    const auto target = capture();

    EXPECT_EQ(insert(u"text"_s, target), std::nullopt);

    EXPECT_EQ(pasteboard->item, PasteboardSnapshot {});
    EXPECT_EQ(pasteboard->restores, 1);
}

TEST_F(TextInsertionServiceTest, WhatOthersWriteToThePasteboardStaysThere)
{
    const PasteboardSnapshot theirs {{{u"text/plain"_s, "theirs"}}};
    struct Case
    {
        const char *name;
        std::function<void(TextInsertionServiceTest &, const PasteboardSnapshot &)> arrange;
        std::optional<TextInsertionError> result;
        // The keys pressed, in order, without their releases. That the releases followed is
        // checked through the keys still held.
        QList<Key> keysDown;
        QString fieldText;
        const char *outcome;
    };
    const Case cases[] = {
        {"written after our write: no key is pressed",
            [](auto &t, const auto &other) {
                t.pasteboard->afterNextWrite = [&t, other] { t.pasteboard->writeElsewhere(other); };
            },
            TextInsertionError::pasteFailed, {}, u"Hello world"_s, "notApplied"},
        {"written while Control is down: V is never pressed",
            [](auto &t, const auto &other) {
                // The pasteboard is checked again between Control and V. Without that, V would
                // paste the other program's text into the field.
                t.keyboard->onPost = [&t, other](Key key, bool down) {
                    if (key == Key::control && down)
                        t.pasteboard->writeElsewhere(other);
                };
            },
            TextInsertionError::pasteFailed, {Key::control}, u"Hello world"_s, "notApplied"},
        {"written by the target after its paste: the paste stands",
            [](auto &t, const auto &other) {
                t.keyboard->onPost = [&t, other](Key key, bool down) {
                    // By the time V goes up the field has read our text, so the result is "Hello
                    // text" and a success. The restore is left out, as it would overwrite the
                    // newer contents.
                    if (key == Key::v && !down)
                        t.pasteboard->writeElsewhere(other);
                };
            },
            std::nullopt, {Key::control, Key::v}, u"Hello text"_s, "delivered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field = textField(window);
        field->settable = false;
        field->text = u"Hello world"_s;
        field->selectionStart = 6;
        field->selectionLength = 5;
        focus->focus(field);
        pasteboard->item = userPasteboard;
        keyboard->events.clear();
        // The previous case's function would otherwise write to the pasteboard during this one
        // too.
        keyboard->onPost = nullptr;
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);
        c.arrange(*this, theirs);

        EXPECT_EQ(insertIntoField(u"text"_s), c.result);

        QList<Key> pressed;
        for (const KeyEvent &event : keyboard->events) {
            if (event.down)
                pressed.append(event.key);
        }
        EXPECT_EQ(pressed, c.keysDown);
        // Control is released even when the paste is given up before V, so it does not stay down
        // for what the user types next.
        EXPECT_TRUE(keyboard->held.empty());
        EXPECT_EQ(field->text, c.fieldText);
        EXPECT_EQ(pasteboard->item, theirs);
        // Only the last line is compared, because the field is not settable and an ax line comes
        // first. The time shows where it ended: 0 ms before a key, 10 ms when V was due, 310 ms
        // after a full paste.
        EXPECT_EQ(logLines().last(),
            u"text insertion role=textField target_match=exact strategy=paste outcome=%1 "
            u"ax_error=0 elapsed_ms=%2"_s.arg(QLatin1String(c.outcome))
                .arg(c.result ? (pressed.isEmpty() ? 0 : 10) : 310));
    }
}

TEST_F(TextInsertionServiceTest, FailuresOfThePasteRestoreWhatTheyWroteOver)
{
    struct Case
    {
        const char *name;
        std::function<void(TextInsertionServiceTest &)> arrange;
        // Empty means no error, which is not the same as delivered: a stop after our write also
        // gives no error, and its log line says cancelled.
        std::optional<TextInsertionError> result;
        // What reached the pasteboard: nothing, a restore of its own contents, or our item and
        // the restore.
        qsizetype pasteboardWrites;
        const char *outcome;
    };
    const Case cases[] = {
        {"the field cannot take the focus",
            [](auto &t) {
                // The focus moves away after the capture and the field cannot take it back. This
                // is found before the pasteboard is touched, so the case expects no writes.
                t.focus->focus(t.textField(t.window));
                t.field->focusable = false;
            },
            TextInsertionError::pasteFailed, 0, "notApplied"},
        {"the pasteboard refuses our item", [](auto &t) { t.pasteboard->refusesWrites = true; },
            TextInsertionError::pasteFailed, 1, "notApplied"},
        {"another application comes to the front after our write",
            [](auto &t) {
                t.pasteboard->afterNextWrite = [&t] {
                    t.workspace->frontmost = RunningApplication {99, {}, u"Other"_s};
                };
            },
            TextInsertionError::targetChanged, 2, "notApplied"},
        {"the field loses the focus for good after our write",
            [](auto &t) {
                // The focus is checked again after our write. When it has gone and cannot be
                // regained, our item is taken back and no key is typed.
                t.pasteboard->afterNextWrite = [&t] {
                    t.focus->focus(t.textField(t.window));
                    t.field->refusesFocus = true;
                };
            },
            TextInsertionError::targetChanged, 2, "notApplied"},
        {"the paste keys cannot be typed", [](auto &t) { t.keyboard->missingKeys = {Key::v}; },
            TextInsertionError::pasteFailed, 2, "notApplied"},
        {"a stop after our write",
            [](auto &t) { t.pasteboard->afterNextWrite = [&t] { t.stop.request_stop(); }; },
            std::nullopt, 2, "cancelled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        workspace->frontmost = editor;
        stop = std::stop_source();
        field = textField(window);
        field->settable = false;
        focus->focus(field);
        pasteboard->item = userPasteboard;
        pasteboard->history.clear();
        pasteboard->refusesWrites = false;
        keyboard->events.clear();
        keyboard->missingKeys.clear();
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);
        // The target is taken before the case is arranged, since some cases move the focus or
        // change the field at once.
        const auto target = capture();
        c.arrange(*this);

        EXPECT_EQ(insert(u"text"_s, target), c.result);

        EXPECT_TRUE(keyboard->events.isEmpty());
        EXPECT_EQ(pasteboard->item, userPasteboard);
        EXPECT_EQ(pasteboard->history.size(), c.pasteboardWrites);
        EXPECT_EQ(logLines().last(),
            u"text insertion role=textField target_match=exact strategy=paste outcome=%1 "
            u"ax_error=0 elapsed_ms=0"_s.arg(QLatin1String(c.outcome)));
    }
}

TEST_F(TextInsertionServiceTest, TheFocusIsAwaitedUpTo600Milliseconds)
{
    struct Case
    {
        const char *name;
        // How long after the request the field gets the focus; empty for a focus that does not
        // come within the test.
        std::optional<std::chrono::milliseconds> focusAfter;
        std::optional<std::chrono::milliseconds> stopAt;
        std::optional<TextInsertionError> result;
        QString elapsed;
    };
    const Case cases[] = {
        {"the focus comes after 100 ms", 100ms, std::nullopt, std::nullopt, u"410"_s},
        {"the focus never comes", std::nullopt, std::nullopt, TextInsertionError::pasteFailed,
            u"600"_s},
        {"a stop does not end the wait", std::nullopt, 100ms, TextInsertionError::pasteFailed,
            u"600"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stop = std::stop_source();
        const auto other = textField(window);
        field = textField(window);
        field->settable = false;
        focus->focus(field);
        const auto target = capture();
        // Takes the focus away after the capture, so the insertion has to ask for it back.
        focus->focus(other);
        // A focus that never comes: the application takes the request and does nothing.
        field->focusDelay = c.focusAfter.value_or(1h);
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);

        const auto result = insert(u"text"_s, target, [&](std::chrono::milliseconds elapsed) {
            // An empty optional compares unequal to any duration, so cases without a stop time
            // request none.
            if (elapsed == c.stopAt)
                stop.request_stop();
        });

        EXPECT_EQ(result, c.result);
        // The focus is requested once and then awaited, not requested again while the wait goes
        // on.
        EXPECT_EQ(field->focusRequests, 1);
        EXPECT_TRUE(logLines().last().endsWith(u" elapsed_ms="_s + c.elapsed));
    }
}

} // namespace
} // namespace Quillo
