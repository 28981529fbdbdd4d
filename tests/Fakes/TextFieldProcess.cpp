/*
 * Drives a text field program in a child process over its standard streams. Commands go out as
 * lines on its input, and each complete line of its output that holds a JSON object is added to
 * one growing list of reports. Waits walk that list with a shared index that only moves forward,
 * so a report passed over by one wait is not offered to the next. A successful start() comes
 * first, because the process id stays 0 until the ready report delivers it.
 */
#include "Fakes/TextFieldProcess.h"

#include "Fakes/EventLoop.h"
#include "Platform/AccessibilityFocus.h"
#include "Platform/Workspace.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <csignal>

using namespace Qt::StringLiterals;

namespace Quillo {

TextFieldProcess::TextFieldProcess(Options options) : options(std::move(options))
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Collects output whenever events run, so reports gather even while no wait is in progress.
    QObject::connect(
        &process, &QProcess::readyReadStandardOutput, &process, [this] { readReports(); });
}

TextFieldProcess::~TextFieldProcess()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The closed channel reaches the program as end of input, on which the Qt field program quits
    // just as it does on the command.
    process.write("quit\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(hangLimitMsecs)) {
        process.kill();
        // Waits again after the kill, so that the QProcess member is not destroyed with its child
        // still running.
        process.waitForFinished(hangLimitMsecs);
    }
}

QString TextFieldProcess::qtProgram()
{
    return QStringLiteral(QUILLO_TEXT_FIELD_PROGRAM);
}

QString TextFieldProcess::gtkProgram()
{
    return QStringLiteral(QUILLO_GTK_TEXT_FIELD_PROGRAM);
}

bool TextFieldProcess::start(std::chrono::milliseconds limit)
{
    QStringList arguments;
    QString program = qtProgram();
    if (options.toolkit == Toolkit::gtk) {
        // The distribution's Python, which has the GTK bindings.
        program = QStringLiteral(QUILLO_SYSTEM_PYTHON);
        arguments << gtkProgram();
    }
    arguments << u"--field"_s << options.field << u"--text"_s << options.text;
    if (options.selection) {
        // The pair is a start and a length, not two positions: {2, 3} on "abcdef" selects "cde" in
        // the Qt program.
        arguments << u"--select"_s << QString::number(options.selection->first)
                  << QString::number(options.selection->second);
    }
    if (options.takeClipboardOnPaste)
        arguments << u"--take-clipboard-on-paste"_s;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // GTK's OpenGL probe takes seconds on a virtual display, and no field needs it.
    environment.insert(u"GDK_DEBUG"_s, u"gl-disable"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(hangLimitMsecs)) {
        error = u"cannot start %1: %2"_s.arg(program, process.errorString());
        return false;
    }
    // `limit` bounds only this wait; launching the program has its own bound above.
    const auto ready = waitFor(u"ready"_s, {}, limit);
    if (!ready) {
        error = u"%1 did not become ready"_s.arg(program);
        return false;
    }
    pid = (*ready)[u"pid"_s].toInteger();
    return true;
}

bool TextFieldProcess::waitUntilInFront(
    Workspace &workspace, AccessibilityFocus &focus, std::chrono::milliseconds limit)
{
    std::optional<RunningApplication> front;
    bool focused = false;
    QDeadlineTimer nextRequest(std::chrono::seconds(1));
    if (processEventsUntil(
            [&] {
                front = workspace.frontmostApplication();
                // The focused element is looked up only once this application is in front, as the
                // conditions before it cut the expression short.
                focused = front && front->processId == pid && focus.focusedElement(pid);
                if (!focused && nextRequest.hasExpired()) {
                    send("focus");
                    nextRequest.setRemainingTime(std::chrono::seconds(1));
                }
                return focused;
            },
            limit))
        return true;
    error = u"the application in front: %1, started: %2, its focus found: %3"_s.arg(
        QString::number(front ? front->processId : 0), QString::number(pid),
        focused ? u"yes"_s : u"no"_s);
    return false;
}

std::optional<QJsonObject> TextFieldProcess::clipboardTypes()
{
    // A separate process does the reading. If it cannot start or prints no JSON object, the result
    // is nullopt, while an empty clipboard gives an empty object.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(qtProgram(), {u"--dump-clipboard"_s});
    if (!processEventsUntil([&] { return reader.state() == QProcess::NotRunning; })) {
        reader.kill();
        reader.waitForFinished(hangLimitMsecs);
        return std::nullopt;
    }
    const QJsonDocument dump = QJsonDocument::fromJson(reader.readAllStandardOutput());
    if (!dump.isObject())
        return std::nullopt;
    return dump.object()[u"types"_s].toObject();
}

void TextFieldProcess::send(const QByteArray &command)
{
    process.write(command + '\n');
}

// Needs a completed start(), since kill() with process id 0 signals the caller's whole process
// group.
void TextFieldProcess::suspend()
{
    ::kill(pid_t(pid), SIGSTOP);
}

void TextFieldProcess::resume()
{
    ::kill(pid_t(pid), SIGCONT);
}

std::optional<QJsonObject> TextFieldProcess::waitFor(const QString &event,
    const std::function<bool(const QJsonObject &)> &accept, std::chrono::milliseconds limit)
{
    std::optional<QJsonObject> found;
    processEventsUntil(
        [&] {
            readReports();
            while (taken < received.size()) {
                // Every report examined is used up, matching or not. With ready, active and text
                // received and `taken` at 1, waiting for "text" skips active, returns text and
                // leaves `taken` at 3.
                const QJsonObject &report = received[taken++];
                if (report[u"event"_s].toString() == event && (!accept || accept(report))) {
                    found = report;
                    return true;
                }
            }
            // Checked after the reports are read, so what the program wrote before exiting can
            // still match; otherwise its exit ends the wait early with nullopt.
            return process.state() == QProcess::NotRunning;
        },
        limit);
    return found;
}

std::optional<QJsonObject> TextFieldProcess::state()
{
    send("state");
    return waitFor(u"state"_s);
}

void TextFieldProcess::readReports()
{
    partialLine += process.readAllStandardOutput();
    qsizetype end = 0;
    // An unfinished line stays in `partialLine` for the next read: {"a":1} with its newline,
    // followed by {"b", yields one report and keeps {"b".
    while ((end = partialLine.indexOf('\n')) >= 0) {
        const QJsonDocument line = QJsonDocument::fromJson(partialLine.left(end));
        partialLine.remove(0, end + 1);
        if (line.isObject())
            received.append(line.object());
    }
}

} // namespace Quillo
