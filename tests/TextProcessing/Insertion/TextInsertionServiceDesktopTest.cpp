/*
 * Runs the text insertion service against real text fields in other processes and checks what the
 * field, the clipboard and the log show afterwards. A typical test launches a field, waits until
 * it is in front and focused, captures it as the target, inserts text and then asks the process
 * for its state. The service writes through accessibility where the field allows it and pastes
 * through the clipboard otherwise, and the log lines tell which way was taken. The order matters:
 * capturing before the field has the focus would find another target or none.
 */
#include "TextProcessing/Insertion/TextInsertionService.h"

#include "Fakes/AccessibilityGranted.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/EventLoop.h"
#include "Fakes/RunTask.h"
#include "Fakes/TextFieldProcess.h"
#include "Fakes/WindowActivation.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QClipboardPasteboard.h"
#include "Platform/Linux/XTestKeyEventPoster.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

using Toolkit = TextFieldProcess::Toolkit;

// Eleven characters, all within the BMP, so it has the same length in UTF-16 units and in
// characters. The caret positions in the tables below rest on that.
const QString dictated = u"Grüße, 東京 ✓"_s;

// The insertion service on the headless desktop, with its real parts: AT-SPI, the window
// manager's active window, the X11 clipboard and XTest. The fields are in other processes.
class TextInsertionServiceDesktopTest : public testing::Test
{
protected:
    // Without a QApplication the test is skipped before the permission, the focus tracker or the
    // service exists. The permission must be answered before the tracker and the service are built
    // on it.
    void SetUp() override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs the headless desktop";
        permission = std::make_shared<AtspiAccessibilityPermission>();
        ASSERT_TRUE(accessibilityGrantedOnceAnswered(*permission));
        focus = std::make_shared<AtspiFocusTracker>();
        ASSERT_TRUE(focus->isListening());
        service = makeService(focus);
    }

    // Takes the tracker as a parameter so that a test can swap it while the other parts stay the
    // same. The permission and the workspace are shared with the fixture; the pasteboard and the
    // key poster are new for each service.
    std::unique_ptr<TextInsertionService> makeService(std::shared_ptr<AccessibilityFocus> tracker)
    {
        return std::make_unique<TextInsertionService>(TextInsertionService::Desktop {
            .accessibility = permission,
            .workspace = workspace,
            .focus = std::move(tracker),
            .pasteboard = std::make_shared<QClipboardPasteboard>(),
            .keyEvents = std::make_shared<XTestKeyEventPoster>(),
            .ownProcessId = QCoreApplication::applicationPid(),
        });
    }

    // Starts the application and waits until it is in front with its field focused.
    std::unique_ptr<TextFieldProcess> launch(TextFieldProcess::Options options)
    {
        auto program = std::make_unique<TextFieldProcess>(std::move(options));
        // The ASSERT macros need a function that returns void, so this helper records the failure
        // and returns null. Callers assert on the result before they use it.
        if (!program->start()) {
            ADD_FAILURE() << program->failure().toStdString();
            return nullptr;
        }
        EXPECT_TRUE(program->waitUntilInFront(*workspace, *focus))
            << program->failure().toStdString();
        return program;
    }

    std::shared_ptr<const TextInsertionTarget> capture()
    {
        // Returns null both when the capture fails and when it succeeds without a target. Tests
        // that need to tell these apart, or want the application's name, call captureTarget
        // themselves.
        const auto captured = service->captureTarget();
        EXPECT_TRUE(captured);
        return captured ? captured.value().target : nullptr;
    }

    // Runs the insertion to its end before returning, with a token that can never be stopped. An
    // empty result means that no error was reported.
    std::optional<TextInsertionError> insert(
        const QString &text, std::shared_ptr<const TextInsertionTarget> target)
    {
        return runTask(service->insertText(text, std::move(target), std::stop_token {}));
    }

    // Reads whatever sink the log member points to now, so a loop that replaces the member sees
    // only the lines of its own case.
    QStringList logLines() const
    {
        QStringList lines;
        for (const auto &entry : log->entries())
            lines.append(entry.line);
        return lines;
    }

    // Builds a pattern for the closing line of an attempt, anchored at both ends. Only the elapsed
    // time is left open, because it differs from run to run.
    static QString attemptLine(QStringView role, QStringView strategy, QStringView outcome)
    {
        return u"^text insertion role=%1 target_match=exact strategy=%2 outcome=%3 ax_error=0 "
               u"elapsed_ms=\\d+$"_s.arg(role, strategy, outcome);
    }

    // The clipboard's types and their data, as another application reads them.
    static QJsonObject clipboardTypes()
    {
        const auto types = TextFieldProcess::clipboardTypes();
        EXPECT_TRUE(types);
        return types.value_or(QJsonObject());
    }

    // Compact text form, so that two clipboard states can be compared as strings and a mismatch
    // prints readably.
    static std::string json(const QJsonObject &object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }

    // Declared before the scoped sink because members are initialized in this order and the sink
    // is built from it.
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    ScopedLogSink logSink {log};
    std::shared_ptr<AtspiAccessibilityPermission> permission;
    std::shared_ptr<EwmhWorkspace> workspace = std::make_shared<EwmhWorkspace>();
    std::shared_ptr<AtspiFocusTracker> focus;
    std::unique_ptr<TextInsertionService> service;
};

struct WriteCase
{
    const char *name;
    TextFieldProcess::Options options;
    QString text;
    QString expected;
    // Where the caret ends, in the toolkit's own count.
    int cursor;
    const char *role;
};

TEST_F(TextInsertionServiceDesktopTest, FieldsTakeTheTextThroughAccessibility)
{
    // The selection is a start and a length. In the second case, "world" at 6 with length 5 is
    // replaced, and the caret ends at 6 + 11 = 17. With the emoji, Qt counts 2 + 1 + 2 = 5 units
    // after position 1, so 6. The GTK entry counts the emoji once: "Grüße 😀" is 7 characters, and
    // 6 + 7 = 13.
    const WriteCase cases[] = {
        {"Qt line, empty", {.field = u"line"_s}, dictated, dictated, 11, "textField"},
        {"Qt line, selection replaced",
            {.field = u"line"_s, .text = u"Hello world!"_s, .selection = std::pair(6, 5)}, dictated,
            u"Hello Grüße, 東京 ✓!"_s, 17, "textField"},
        // Qt counts UTF-16 units: the emoji is two.
        {"Qt line, caret after a character beyond the BMP",
            {.field = u"line"_s, .text = u"[]"_s, .selection = std::pair(1, 0)}, u"😀 ok"_s,
            u"[😀 ok]"_s, 6, "textField"},
        {"Qt text area, selection replaced",
            {.field = u"area"_s,
                .text = u"first line\nsecond line"_s,
                .selection = std::pair(11, 6)},
            dictated, u"first line\nGrüße, 東京 ✓ line"_s, 22, "textArea"},
        {"Qt line, white space", {.field = u"line"_s, .text = u"a"_s}, u"  "_s, u"a  "_s, 3,
            "textField"},
        {"GTK entry, empty", {.toolkit = Toolkit::gtk, .field = u"entry"_s}, dictated, dictated, 11,
            "textField"},
        // GTK counts characters, and reads the inserted length in bytes.
        {"GTK entry, selection replaced",
            {.toolkit = Toolkit::gtk,
                .field = u"entry"_s,
                .text = u"Hello wörld!"_s,
                .selection = std::pair(6, 5)},
            u"Grüße 😀"_s, u"Hello Grüße 😀!"_s, 13, "textField"},
        {"GTK text view, selection replaced",
            {.toolkit = Toolkit::gtk,
                .field = u"view"_s,
                .text = u"first line\nsecond line"_s,
                .selection = std::pair(11, 6)},
            dictated, u"first line\nGrüße, 東京 ✓ line"_s, 22, "textArea"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sink for each case, since the check below expects exactly one line. The member
        // has to be replaced too, because logLines reads from it.
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);
        const auto program = launch(c.options);
        ASSERT_TRUE(program);
        const auto target = capture();
        ASSERT_TRUE(target);
        EXPECT_FALSE(target->isWebContent);

        EXPECT_EQ(insert(c.text, target), std::nullopt);

        const auto state = program->state();
        ASSERT_TRUE(state);
        // The state comes from the process that owns the field, so it shows what really arrived
        // and not what the service believes it wrote.
        EXPECT_EQ((*state)[u"text"_s].toString(), c.expected);
        EXPECT_EQ((*state)[u"cursor"_s].toInt(), c.cursor);
        const QStringList lines = logLines();
        // A single line also proves that no second strategy was tried after the accessibility
        // write.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(
            QRegularExpression(attemptLine(QString::fromLatin1(c.role), u"ax", u"delivered"))
                .match(lines.front())
                .hasMatch())
            << lines.front().toStdString();
    }
}

TEST_F(TextInsertionServiceDesktopTest, PasswordFieldsAreNoTargetButNameTheirApplication)
{
    const std::pair<TextFieldProcess::Options, QString> cases[] = {
        {{.field = u"password"_s, .text = u"secret"_s}, u"quillo-test-text-field"_s},
        {{.toolkit = Toolkit::gtk, .field = u"password"_s, .text = u"secret"_s},
            u"Quillo-gtk-text-field"_s},
    };
    for (const auto &[options, name] : cases) {
        SCOPED_TRACE(name.toStdString());
        const auto program = launch(options);
        ASSERT_TRUE(program);

        // Called directly because the capture succeeds here without a target, and the
        // application's name has to be checked as well.
        const auto captured = service->captureTarget();

        ASSERT_TRUE(captured);
        EXPECT_FALSE(captured.value().target);
        EXPECT_EQ(captured.value().applicationName, name);
    }
}

TEST_F(TextInsertionServiceDesktopTest, OurOwnWindowIsNeverATarget)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    window.show();
    ASSERT_TRUE(activateAndWait(window));
    field->setFocus();
    // The window manager may name the active window later than Qt does, so this waits until the
    // workspace itself reports our process in front.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->processId == QCoreApplication::applicationPid();
    }));

    const auto captured = service->captureTarget();

    ASSERT_TRUE(captured);
    EXPECT_FALSE(captured.value().target);
    // Unlike a password field in another application, our own window does not even give a name.
    EXPECT_FALSE(captured.value().applicationName);
}

TEST_F(TextInsertionServiceDesktopTest, APasteRestoresEveryTypeOfTheClipboard)
{
    struct Case
    {
        const char *name;
        QString field;
        QStringList lines;
    };
    // The web field goes straight to a paste. The second field is first tried through
    // accessibility, which reports notApplied with error 0, and only then pasted into, so it logs
    // two lines.
    const Case cases[] = {
        {"a field in a web page", u"web"_s, {attemptLine(u"textField", u"paste", u"delivered")}},
        {"a field that takes no accessibility write", u"paste-only"_s,
            {u"^text insertion role=textField target_match=exact strategy=ax "
             u"outcome=notApplied ax_error=0$"_s,
                attemptLine(u"textField", u"paste", u"delivered")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<CapturingLogSink>();
        const ScopedLogSink sink(log);
        const auto program = launch({.field = c.field, .text = u"Hello "_s});
        ASSERT_TRUE(program);
        // Makes the other process the clipboard owner with several types. Waiting for its report
        // is needed, or the snapshot below could still show the old contents.
        program->send("own-clipboard");
        ASSERT_TRUE(program->waitFor(u"clipboard-owned"_s));
        const QJsonObject before = clipboardTypes();
        // Guards the comparison further down: if these types were missing from the start, equal
        // snapshots would prove little.
        for (const QString &type :
            {u"text/plain"_s, u"text/html"_s, u"image/png"_s, u"application/x-quillo-test"_s})
            EXPECT_TRUE(before.contains(type)) << type.toStdString();
        const auto target = capture();
        ASSERT_TRUE(target);

        EXPECT_EQ(insert(dictated, target), std::nullopt);

        const auto state = program->state();
        ASSERT_TRUE(state);
        EXPECT_EQ((*state)[u"text"_s].toString(), u"Hello "_s + dictated);
        // Another application sees the same types with the same data as before.
        EXPECT_EQ(json(clipboardTypes()), json(before));
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype index = 0; index < lines.size(); ++index) {
            EXPECT_TRUE(QRegularExpression(c.lines[index]).match(lines[index]).hasMatch())
                << lines[index].toStdString();
        }
    }
}

TEST_F(TextInsertionServiceDesktopTest, WhatTheTargetCopiesDuringThePasteIsKept)
{
    // The field takes over the clipboard itself while it is being pasted into. Restoring the old
    // contents afterwards would destroy what it has just copied, so the service must leave the
    // clipboard alone.
    const auto program = launch({.field = u"web"_s, .takeClipboardOnPaste = true});
    ASSERT_TRUE(program);
    program->send("own-clipboard");
    ASSERT_TRUE(program->waitFor(u"clipboard-owned"_s));
    const auto target = capture();
    ASSERT_TRUE(target);

    EXPECT_EQ(insert(dictated, target), std::nullopt);

    EXPECT_EQ(program->state().value_or(QJsonObject())[u"text"_s].toString(), dictated);
    const QJsonObject after = clipboardTypes();
    // The process reports clipboard data as base64, hence the decoding. The custom type from
    // before the paste must be gone, which shows that the old contents were not put back.
    EXPECT_EQ(QByteArray::fromBase64(after[u"text/plain"_s].toString().toLatin1()),
        "changed by the target");
    EXPECT_FALSE(after.contains(u"application/x-quillo-test"_s));
}

// Empty text counts as success without an attempt: the field keeps its contents and not even a log
// line is written.
TEST_F(TextInsertionServiceDesktopTest, EmptyTextChangesAndLogsNothing)
{
    const auto program = launch({.field = u"line"_s, .text = u"kept"_s});
    ASSERT_TRUE(program);
    const auto target = capture();
    ASSERT_TRUE(target);

    EXPECT_EQ(insert(QString(), target), std::nullopt);

    EXPECT_EQ(program->state().value_or(QJsonObject())[u"text"_s].toString(), u"kept"_s);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TextInsertionServiceDesktopTest, AnAccessibilityWriteThatFailsIsNotPasted)
{
    // The field answers after the messaging time-out.
    const auto program
        = launch({.field = u"slow"_s, .text = u"Hello world"_s, .selection = std::pair(6, 5)});
    ASSERT_TRUE(program);
    program->send("own-clipboard");
    ASSERT_TRUE(program->waitFor(u"clipboard-owned"_s));
    const QJsonObject before = clipboardTypes();
    const auto target = capture();
    ASSERT_TRUE(target);

    // After a time-out the write may still land later. Pasting as well could insert the text
    // twice, so the service reports the uncertainty instead of trying the next strategy.
    EXPECT_EQ(insert(dictated, target), TextInsertionError::writeUnconfirmed);

    // The clipboard still belongs to the other process with the same data, and the field reports
    // no key press, so no paste was begun.
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_EQ(json(clipboardTypes()), json(before));
    for (const QJsonObject &report : program->reports())
        EXPECT_NE(report[u"event"_s].toString(), u"key"_s);
    const QStringList lines = logLines();
    // The first line is the accessibility step with its error code. The second closes the attempt,
    // with error 0 and the elapsed time, and no line mentions a paste.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0],
        u"text insertion role=textField target_match=exact strategy=ax outcome=uncertain "
        u"ax_error=2"_s);
    EXPECT_TRUE(QRegularExpression(attemptLine(u"textField", u"ax", u"uncertain"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
}

TEST_F(TextInsertionServiceDesktopTest, AFocusFromBeforeTheListeningIsFound)
{
    const auto program = launch({.field = u"line"_s});
    ASSERT_TRUE(program);
    // A tracker that has seen no focus event of the application.
    service = makeService(std::make_shared<AtspiFocusTracker>());

    const auto target = capture();
    ASSERT_TRUE(target);

    EXPECT_EQ(insert(u"found"_s, target), std::nullopt);
    EXPECT_EQ(program->state().value_or(QJsonObject())[u"text"_s].toString(), u"found"_s);
}

TEST_F(TextInsertionServiceDesktopTest, PostedKeysReachTheFocusedWindow)
{
    const auto program = launch({.field = u"line"_s});
    ASSERT_TRUE(program);
    XTestKeyEventPoster keys;
    // Both rounds use the same field. The reported letter is "V" either way, so the shift flag is
    // what tells them apart.
    for (const bool withShift : {false, true}) {
        SCOPED_TRACE(withShift ? "Control, Shift and V" : "Control and V");
        ASSERT_TRUE(keys.canPost(SyntheticKey::control));
        ASSERT_TRUE(keys.canPost(SyntheticKey::shift));
        ASSERT_TRUE(keys.canPost(SyntheticKey::v));

        // Modifiers go down before the letter and come up after it, as on a real keyboard. Each
        // press has its release, so no key stays held for the second round.
        keys.post(SyntheticKey::control, true);
        if (withShift)
            keys.post(SyntheticKey::shift, true);
        keys.post(SyntheticKey::v, true);
        keys.post(SyntheticKey::v, false);
        if (withShift)
            keys.post(SyntheticKey::shift, false);
        keys.post(SyntheticKey::control, false);

        const auto pressed = program->waitFor(u"key"_s);
        ASSERT_TRUE(pressed);
        EXPECT_EQ((*pressed)[u"key"_s].toString(), u"V"_s);
        EXPECT_EQ((*pressed)[u"shift"_s].toBool(), withShift);
    }
}

} // namespace
} // namespace Quillo
