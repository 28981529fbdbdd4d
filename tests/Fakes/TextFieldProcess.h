#pragma once

#include "Fakes/EventLoop.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Quillo {

class AccessibilityFocus;
class Workspace;

// Another application with one focused text field, for tests on the desktop:
// quillo-test-text-field (Qt) or its GTK twin (see their sources for the fields and commands).
class TextFieldProcess
{
public:
    enum class Toolkit { qt, gtk };

    struct Options
    {
        Toolkit toolkit = Toolkit::qt;
        // "line", "area", "password", "web", "paste-only", "slow", "slow-selection",
        // "read-only" (Qt); "entry", "view", "password", "read-only" (GTK).
        QString field = QStringLiteral("line");
        QString text {};
        std::optional<std::pair<int, int>> selection {};
        bool takeClipboardOnPaste = false;
    };

    explicit TextFieldProcess(Options options);
    // Asks the application to quit, and ends it when it does not.
    ~TextFieldProcess();

    TextFieldProcess(const TextFieldProcess &) = delete;
    TextFieldProcess &operator=(const TextFieldProcess &) = delete;

    // Starts it and waits until its window is active with the field focused; false when it did
    // not get that far (the reason is in `failure`).
    bool start(std::chrono::milliseconds limit = hangLimit);
    // Waits until the window manager has this application in front and `focus` finds its
    // focused field, asking it each second to come to the front again while it is not (the
    // window manager may turn down an activation that comes too early); false when that did not
    // happen within `limit` (what was in front instead is in `failure`).
    bool waitUntilInFront(Workspace &workspace, AccessibilityFocus &focus,
        std::chrono::milliseconds limit = hangLimit);
    qint64 processId() const { return pid; }
    const QString &failure() const { return error; }

    // Sends one command line.
    void send(const QByteArray &command);
    // Stops the application where it is, so that it answers nothing, and lets it go on.
    void suspend();
    void resume();
    // The next report named `event` (after those already taken) that `accept` accepts, waiting
    // for it while processing this thread's events.
    std::optional<QJsonObject> waitFor(const QString &event,
        const std::function<bool(const QJsonObject &)> &accept = {},
        std::chrono::milliseconds limit = hangLimit);
    // Asks the field program for its text and caret and waits for the answer.
    std::optional<QJsonObject> state();
    // Every report so far.
    const QList<QJsonObject> &reports() const { return received; }

    // The clipboard's types with their data (base64), as another application reads them;
    // processes this thread's events meanwhile, so that this process can serve what it owns.
    static std::optional<QJsonObject> clipboardTypes();

    // The paths of the two programs.
    static QString qtProgram();
    static QString gtkProgram();

private:
    void readReports();

    Options options;
    QProcess process;
    QList<QJsonObject> received;
    qsizetype taken = 0;
    QByteArray partialLine;
    qint64 pid = 0;
    QString error;
};

} // namespace Quillo
