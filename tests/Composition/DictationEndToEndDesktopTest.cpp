#include "App/DictationPreferencesStore.h"
#include "Backend/KeychainStore.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/JournalLogSink.h"
#include "Platform/Linux/JsonPreferenceFile.h"
#include "Platform/Linux/SecretServiceStore.h"

#include "Emulators/DevelopmentAccounts.h"
#include "Emulators/DevelopmentBackend.h"
#include "Emulators/DevelopmentSpeechKeys.h"
#include "Emulators/LocalProgramEnvironment.h"
#include "Emulators/SpeechServiceEmulator.h"
#include "Fakes/EventLoop.h"
#include "Fakes/JournalLineReader.h"
#include "Fakes/RealTimeFeeder.h"
#include "Fakes/SessionBusReply.h"
#include "Fakes/StatusNotifierWatcher.h"
#include "Fakes/TextFieldProcess.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

// Last: Xlib's macros (None, Bool, KeyPress) clash with names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {
namespace {

using Toolkit = TextFieldProcess::Toolkit;

// The program as a user starts it, with its log lines read where it writes them: the journal
// where one runs, else (and when a line cannot be sent to it) standard error.
class QuilloProcess
{
public:
    explicit QuilloProcess(const QProcessEnvironment &environment)
    {
        process.setProgram(QStringLiteral(QUILLO_PROGRAM));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(
            &process, &QProcess::readyReadStandardError, &process, [this] { readLines(); });
    }

    // Ends it the way a session does, with SIGTERM; kills it when it does not quit.
    ~QuilloProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(hangLimitMsecs)) {
            process.kill();
            process.waitForFinished(hangLimitMsecs);
        }
    }

    QuilloProcess(const QuilloProcess &) = delete;
    QuilloProcess &operator=(const QuilloProcess &) = delete;

    bool start()
    {
        const auto started = std::chrono::system_clock::now();
        process.start();
        if (!process.waitForStarted(hangLimitMsecs))
            return false;
        if (JournalLogSink().writesToJournal()) {
            journal = std::make_unique<JournalLineReader>(pid_t(process.processId()), started);
            if (!journal->failure().isEmpty()) {
                ADD_FAILURE() << journal->failure().toStdString();
                return false;
            }
        }
        return true;
    }

    // Asks it to quit and waits; whether it ended by itself with status 0.
    bool quit()
    {
        process.terminate();
        return processEventsUntil([&] { return process.state() == QProcess::NotRunning; })
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    qint64 processId() const { return process.processId(); }
    // Every log line so far.
    const QStringList &lines() const { return received; }

    // The lines from index `from` on that match `pattern`.
    QStringList linesMatching(const QRegularExpression &pattern, qsizetype from = 0) const
    {
        QStringList found;
        for (qsizetype index = from; index < received.size(); ++index) {
            if (pattern.match(received[index]).hasMatch())
                found.append(received[index]);
        }
        return found;
    }

    // Waits until a line from index `from` on matches, or the program ends.
    bool waitForLine(const QRegularExpression &pattern, qsizetype from)
    {
        return processEventsUntil([&] {
            readLines();
            return !linesMatching(pattern, from).isEmpty()
                || process.state() == QProcess::NotRunning;
        }) && !linesMatching(pattern, from).isEmpty();
    }

private:
    void readLines()
    {
        if (journal)
            received += journal->readNew();
        partialLine += process.readAllStandardError();
        qsizetype end = 0;
        while ((end = partialLine.indexOf('\n')) >= 0) {
            received.append(QString::fromUtf8(partialLine.left(end)));
            partialLine.remove(0, end + 1);
        }
    }

    QProcess process;
    std::unique_ptr<JournalLineReader> journal;
    QByteArray partialLine;
    QStringList received;
};

QRegularExpression logLine(const QString &category, const QString &pattern)
{
    return QRegularExpression(u"^quillo\\[%1\\] %2$"_s.arg(category, pattern));
}

// The program's status menu as a panel shows it, over the StatusNotifier item that the program
// registered with `watcher`.
class ExportedStatusMenu
{
public:
    explicit ExportedStatusMenu(const StatusNotifierWatcher &watcher)
    {
        const QString item = watcher.registeredItems().first();
        service = item.section(u'/', 0, 0);
        QDBusInterface statusItem(
            service, item.mid(service.size()), u"org.kde.StatusNotifierItem"_s);
        path = statusItem.property("Menu").value<QDBusObjectPath>().path();
    }

    // Clicks the row whose title begins with `label` (a tab and the row's hint may follow), as a
    // panel does; false when the menu has no such row.
    bool click(const QString &label) const
    {
        const QString layout = sessionBusReply(service, path, u"com.canonical.dbusmenu.GetLayout"_s,
            {u"int32:0"_s, u"int32:-1"_s, u"array:string:"_s});
        // Each row opens with its id, its properties (the label among them) follow.
        static const QRegularExpression row(u"struct \\{\\s*int32 (\\d+)"_s);
        const qsizetype labelAt = layout.indexOf(u"string \"%1"_s.arg(label));
        if (labelAt < 0)
            return false;
        QString id;
        for (auto match = row.globalMatch(layout.left(labelAt)); match.hasNext();)
            id = match.next().captured(1);
        if (id.isEmpty())
            return false;
        sessionBusReply(service, path, u"com.canonical.dbusmenu.Event"_s,
            {u"int32:"_s + id, u"string:clicked"_s, u"variant:int32:0"_s, u"uint32:0"_s});
        return true;
    }

private:
    QString service;
    QString path;
};

const QRegularExpression anyInsertionLine = logLine(u"TextInsertion"_s, u"text insertion .*"_s);

// Whether process `processId` shows a window that the window manager leaves alone, as the voice
// bar is: one on the screen, not in the manager's list of windows.
bool showsPanel(Display *display, qint64 processId)
{
    // A window may go between the listing and the questions about it.
    const XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Atom processIdAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int index = 0; index < count && !shown; ++index) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[index], &attributes) == 0
                || attributes.override_redirect == False || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long remaining = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, children[index], processIdAtom, 0, 1, False,
                    XA_CARDINAL, &type, &format, &items, &remaining, &data)
                    == Success
                && data && items == 1 && format == 32)
                shown = *reinterpret_cast<const unsigned long *>(data) == quint64(processId);
            if (data)
                XFree(data);
        }
    }
    if (children)
        XFree(children);
    XSync(display, False);
    XSetErrorHandler(previous);
    return shown;
}

std::string json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The real `quillo` binary on the headless desktop, as a user has it after signing in: started
// in a home of its own with the local development backend and speech-service emulator (their
// URLs and CA given as a user gives them), its account token in the session's keyring and its
// writing style in its preferences file. Right Ctrl is tapped through XTest while another
// application's field is in front, speech goes to the session's FIFO microphone in real time,
// and the result is read from the field, the program's log lines and the clipboard.
class DictationEndToEndDesktopTest : public testing::Test
{
protected:
    // Every recording "says" these words, whatever its audio.
    inline static const QStringList words {u"Grüße,"_s, u"東京"_s, u"✓"_s};
    inline static const QString spoken = u"Grüße, 東京 ✓"_s;

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        keyboard = XOpenDisplay(nullptr);
        ASSERT_TRUE(keyboard);
        focus = std::make_shared<AtspiFocusTracker>();
        ASSERT_TRUE(focus->isListening());

        speechService.script.spokenWords = words;
        QObject::connect(DevelopmentSpeechKeys::of(backend), &DevelopmentSpeechKeys::keyIssued,
            &speechService, &SpeechServiceEmulator::acceptKey);
        // What the program's sign-in would have stored, written as its token store writes it.
        const QString token = DevelopmentAccounts::of(backend)->signIn(
            u"end-to-end@example.com"_s, u"End To End"_s);
        keychain = std::make_unique<KeychainStore>(secrets, runtimeConfiguration());
        ASSERT_FALSE(keychain->saveAuthToken(token));

        speech = spokenEnglish(u"Greetings from Tokyo, with a check mark."_s, 16000);
        ASSERT_GT(speech.size(), 16000 * 2);

        // The user's clipboard, in several formats, held by an application behind the fields.
        clipboardOwner = launch({.field = u"line"_s});
        ASSERT_TRUE(clipboardOwner);
        clipboardOwner->send("own-clipboard");
        ASSERT_TRUE(clipboardOwner->waitFor(u"clipboard-owned"_s));
    }

    void TearDown() override
    {
        if (quillo) {
            EXPECT_TRUE(quillo->quit()) << "quillo did not quit cleanly on SIGTERM";
            if (HasFailure()) {
                std::cerr << "quillo's log lines:\n"
                          << quillo->lines().join(u'\n').toStdString() << '\n';
            }
        }
        quillo.reset();
        clipboardOwner.reset();
        if (keychain)
            (void)keychain->deleteAuthToken();
        if (keyboard)
            XCloseDisplay(keyboard);
    }

    QHash<QString, QString> programVariables() const
    {
        return localProgramEnvironment(backend, speechService, keychainService, home);
    }

    // The backend configuration the program resolves from its environment.
    QuilloBackendRuntimeConfiguration runtimeConfiguration() const
    {
        return QuilloBackendRuntimeConfiguration::resolve(
            programVariables(), nlohmann::json::object());
    }

    // Starts the program with `style` chosen, and waits until it listens for the shortcut with
    // the account restored and the microphone prepared.
    void startQuillo(const QString &style)
    {
        ASSERT_NO_FATAL_FAILURE(launchQuillo(style));
        ASSERT_TRUE(waitForRestoredSession()) << "the session was never restored";
        // The microphone is prepared in the same step that turns the shortcut monitor on.
        ASSERT_TRUE(
            quillo->waitForLine(logLine(u"Performance"_s, u"audio_prewarm duration_ms=\\d+"_s), 0));
    }

    // Starts the program with `style` chosen, without waiting for anything.
    void launchQuillo(const QString &style)
    {
        {
            JsonPreferenceFile userDefaults(home.filePath(u".config/Quillo/preferences.json"_s));
            DictationPreferencesStore preferences(userDefaults);
            WritingStylePreferences styles = preferences.loadWritingStyles();
            styles.selectedID = style;
            ASSERT_EQ(preferences.saveWritingStyles(styles), std::nullopt);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"QUILLO_DISABLE_GLOBAL_HOTKEYS"_s);
        const auto variables = programVariables();
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
            environment.insert(variable.key(), variable.value());
        backend.clearRequests();
        quillo = std::make_unique<QuilloProcess>(environment);
        launchedAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(quillo->start());
    }

    // Waits until the session restored from the backend with the stored token is in place: its
    // first act is to load the account's vocabulary, which a launch does only once the restore is
    // applied; the refresh request alone may still be under way.
    bool waitForRestoredSession() { return waitForRequest(u"api/quillo/v1/vocabulary/terms"_s); }

    // Waits until the backend has received a request for `path`, at most `limit`.
    bool waitForRequest(const QString &path, std::chrono::milliseconds limit = hangLimit)
    {
        return processEventsUntil(
            [&] {
                const auto requests = backend.requests();
                return std::any_of(requests.cbegin(), requests.cend(),
                    [&](const auto &request) { return request.path == path; });
            },
            limit);
    }

    // Starts the application and waits until it is in front with its field focused.
    // Launches the program in the direct style while the backend holds its check of the account,
    // and, once the program waits in front, a line field in front of it.
    void launchWhileTheAccountIsChecked(std::unique_ptr<TextFieldProcess> &field)
    {
        ASSERT_NO_FATAL_FAILURE(launchQuillo(u"direct"_s));
        ASSERT_TRUE(waitForRequest(u"api/collections/users/auth-refresh"_s));
        ASSERT_TRUE(quillo->waitForLine(
            logLine(u"Performance"_s, u"audio_prewarm duration_ms=\\d+"_s), 0));
        ASSERT_TRUE(waitUntilQuilloInFront());
        field = launch({.field = u"line"_s});
        ASSERT_TRUE(field);
    }

    std::unique_ptr<TextFieldProcess> launch(TextFieldProcess::Options options)
    {
        auto program = std::make_unique<TextFieldProcess>(std::move(options));
        if (!program->start() || !program->waitUntilInFront(workspace, *focus)) {
            ADD_FAILURE() << program->failure().toStdString();
            return nullptr;
        }
        return program;
    }

    // Right Ctrl alone, pressed and released: the default dictation shortcut.
    void tapRightControl()
    {
        const KeyCode key = XKeysymToKeycode(keyboard, XK_Control_R);
        XTestFakeKeyEvent(keyboard, key, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, key, False, CurrentTime);
        XFlush(keyboard);
    }

    // One dictation, from the first tap until the second: the program listens, hears the
    // speech, and is asked to finish. `whileStarting` runs right after the first tap.
    void dictate(const std::function<void()> &whileStarting = {})
    {
        const std::size_t connectionsBefore = speechService.connections().size();
        const qsizetype from = quillo->lines().size();
        tapRightControl();
        if (whileStarting)
            ASSERT_NO_FATAL_FAILURE(whileStarting());
        ASSERT_TRUE(quillo->waitForLine(
            logLine(u"Performance"_s, u"dictation_initialization mode=provisional .*"_s), from));
        {
            RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
            ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
            ASSERT_TRUE(feeder.succeeded());
        }
        // Half a second of the speech reached the speech service.
        ASSERT_TRUE(processEventsUntil([&] {
            const auto connections = speechService.connections();
            return connections.size() > connectionsBefore
                && connections.back().audio().size() >= 16000;
        }));
        tapRightControl();
    }

    // Waits until `field` holds the spoken words and the program logged their insertion, from
    // its log line `from` on.
    void expectSpokenIn(TextFieldProcess &field, qsizetype from)
    {
        EXPECT_TRUE(field.waitFor(u"text"_s,
            [&](const QJsonObject &report) { return report[u"text"_s].toString() == spoken; }))
            << "the field holds "
            << field.state().value_or(QJsonObject())[u"text"_s].toString().toStdString();
        EXPECT_TRUE(quillo->waitForLine(
            logLine(u"Performance"_s, u"dictation_delivery outcome=inserted"_s), from));
    }

    // The field's window kept the focus from its report `reportsBefore` on, and is in front.
    void expectFocusKept(TextFieldProcess &field, qsizetype reportsBefore)
    {
        // Every report is in once the state's answer is.
        ASSERT_TRUE(field.state());
        for (qsizetype index = reportsBefore; index < field.reports().size(); ++index) {
            const QJsonObject &report = field.reports()[index];
            EXPECT_FALSE(
                report[u"event"_s].toString() == u"active"_s && !report[u"active"_s].toBool())
                << "the field's window lost the focus: " << json(report);
        }
        const auto front = workspace.frontmostApplication();
        EXPECT_TRUE(front && front->processId == field.processId());
    }

    // Waits until a window of the program is the active one, as its launch makes the main window.
    bool waitUntilQuilloInFront()
    {
        return processEventsUntil([&] {
            const auto front = workspace.frontmostApplication();
            return front && front->processId == quillo->processId();
        });
    }

    // The clipboard's types and their data, as another application reads them.
    static QJsonObject clipboardTypes()
    {
        const auto types = TextFieldProcess::clipboardTypes();
        EXPECT_TRUE(types);
        return types.value_or(QJsonObject());
    }

    QTemporaryDir home;
    const QString keychainService
        = u"app.quillo.mac.auth.end-to-end-"_s + QUuid::createUuid().toString(QUuid::Id128);
    DevelopmentBackend backend;
    SpeechServiceEmulator speechService;
    SecretServiceStore secrets;
    std::unique_ptr<KeychainStore> keychain;
    QByteArray speech;
    Display *keyboard = nullptr;
    EwmhWorkspace workspace;
    std::shared_ptr<AtspiFocusTracker> focus;
    std::unique_ptr<TextFieldProcess> clipboardOwner;
    std::unique_ptr<QuilloProcess> quillo;
    // When the program was last started.
    std::chrono::steady_clock::time_point launchedAt;
};

struct FieldCase
{
    const char *name;
    TextFieldProcess::Options field;
    QString expected;
    // The insertion's one log line.
    const char *strategy;
};

TEST_F(DictationEndToEndDesktopTest, TheDictatedTextLandsInTheFieldInFrontInTheWritingStyle)
{
    struct StyleCase
    {
        const char *style;
        std::vector<FieldCase> fields;
    };
    const StyleCase styles[] = {
        // The speech service's words as they came.
        {"direct",
            {
                {"Qt line", {.field = u"line"_s}, spoken, "ax"},
                {"Qt line, selection replaced",
                    {.field = u"line"_s, .text = u"Hello world!"_s, .selection = std::pair(6, 5)},
                    u"Hello "_s + spoken + u"!"_s, "ax"},
                {"GTK entry", {.toolkit = Toolkit::gtk, .field = u"entry"_s}, spoken, "ax"},
                {"Qt line in a web page", {.field = u"web"_s}, spoken, "paste"},
            }},
        // The development backend's rewrite, which ends the sentence with a period.
        {"correction", {{"Qt line", {.field = u"line"_s}, spoken + u"."_s, "ax"}}},
    };
    for (const StyleCase &style : styles) {
        SCOPED_TRACE(style.style);
        ASSERT_NO_FATAL_FAILURE(startQuillo(QString::fromLatin1(style.style)));
        for (const FieldCase &c : style.fields) {
            SCOPED_TRACE(c.name);
            const auto field = launch(c.field);
            ASSERT_TRUE(field);
            const QJsonObject clipboardBefore = clipboardTypes();
            const qsizetype from = quillo->lines().size();

            ASSERT_NO_FATAL_FAILURE(dictate());

            EXPECT_TRUE(field->waitFor(u"text"_s,
                [&](const QJsonObject &report) {
                    return report[u"text"_s].toString() == c.expected;
                }))
                << "the field holds "
                << field->state().value_or(QJsonObject())[u"text"_s].toString().toStdString();
            ASSERT_TRUE(quillo->waitForLine(
                logLine(u"Performance"_s, u"dictation_delivery outcome=inserted"_s), from));
            const QStringList insertions = quillo->linesMatching(anyInsertionLine, from);
            ASSERT_EQ(insertions.size(), 1);
            EXPECT_TRUE(logLine(u"TextInsertion"_s,
                u"text insertion role=textField target_match=exact strategy=%1 "
                u"outcome=delivered ax_error=0 elapsed_ms=\\d+"_s.arg(
                    QString::fromLatin1(c.strategy)))
                            .match(insertions.front())
                            .hasMatch())
                << insertions.front().toStdString();
            EXPECT_EQ(json(clipboardTypes()), json(clipboardBefore));
        }
        ASSERT_TRUE(quillo->quit());
        quillo.reset();
    }
}

TEST_F(DictationEndToEndDesktopTest, APasswordFieldGetsNothingAndTheResultGoesToTheCopyPanel)
{
    ASSERT_NO_FATAL_FAILURE(startQuillo(u"direct"_s));
    for (const Toolkit toolkit : {Toolkit::qt, Toolkit::gtk}) {
        SCOPED_TRACE(toolkit == Toolkit::qt ? "Qt" : "GTK");
        const auto field = launch({.toolkit = toolkit, .field = u"password"_s});
        ASSERT_TRUE(field);
        const QJsonObject clipboardBefore = clipboardTypes();
        const qsizetype from = quillo->lines().size();

        ASSERT_NO_FATAL_FAILURE(dictate());

        ASSERT_TRUE(quillo->waitForLine(
            logLine(u"Performance"_s, u"dictation_delivery outcome=copy"_s), from));
        EXPECT_EQ(field->state().value_or(QJsonObject())[u"text"_s].toString(), QString());
        for (const QJsonObject &report : field->reports())
            EXPECT_NE(report[u"event"_s].toString(), u"text"_s) << json(report);
        // Nothing was tried: a password field is never a target.
        EXPECT_EQ(quillo->linesMatching(anyInsertionLine, from), QStringList());
        EXPECT_EQ(json(clipboardTypes()), json(clipboardBefore));
    }
}

// A dictation started from the status menu while the program's main window is active: the
// program's windows step aside and the application the user worked in gets the focus back, so the
// text lands in its field.
TEST_F(DictationEndToEndDesktopTest, AStartFromTheStatusMenuOverTheMainWindowTypesIntoTheField)
{
    StatusNotifierWatcher watcher;
    if (!watcher.isServing())
        GTEST_SKIP() << "another StatusNotifier watcher runs on this bus";
    const auto field = launch({.toolkit = Toolkit::gtk, .field = u"entry"_s});
    ASSERT_TRUE(field);
    ASSERT_NO_FATAL_FAILURE(startQuillo(u"direct"_s));
    // The launch brings the main window forward.
    ASSERT_TRUE(waitUntilQuilloInFront());
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.registeredItems().isEmpty(); }));
    const ExportedStatusMenu menu(watcher);
    const qsizetype from = quillo->lines().size();

    ASSERT_TRUE(menu.click(u"Start Dictation"_s));
    ASSERT_TRUE(quillo->waitForLine(
        logLine(u"Performance"_s, u"dictation_initialization mode=provisional .*"_s), from));
    {
        RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
        ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
    }
    ASSERT_TRUE(processEventsUntil([&] {
        const auto connections = speechService.connections();
        return !connections.empty() && connections.back().audio().size() >= 16000;
    }));
    tapRightControl();

    expectSpokenIn(*field, from);
}

// A user who starts the program and dictates at once: the press comes, in turn, as soon as the
// restored session is in place; between 1.6 and 1.8 s after the start (a user's quick first
// press, once the restored session is in place); or while the server takes 1.5 s to confirm the
// stored session. Meanwhile the program's own start-up (the microphone's first preparation, the
// device list, the sound server's connection, the main window coming forward) may still be under
// way. Every such first dictation is delivered.
TEST_F(DictationEndToEndDesktopTest, TheFirstDictationRightAfterEachStartIsDelivered)
{
    constexpr int starts = 21;
    for (int round = 0; round < starts; ++round) {
        SCOPED_TRACE(round);
        const bool duringTheRestore = round % 3 == 2;
        DevelopmentAccounts::of(backend)->refreshDelay = duringTheRestore ? 1500ms : 0ms;
        ASSERT_NO_FATAL_FAILURE(launchQuillo(u"direct"_s));
        if (duringTheRestore)
            ASSERT_TRUE(waitForRequest(u"api/collections/users/auth-refresh"_s));
        else
            ASSERT_TRUE(waitForRestoredSession()) << "the session was never restored";
        if (round % 3 == 1) {
            const auto pressAt = launchedAt + 1600ms + (round / 3) * 25ms;
            processEventsUntil([&] { return std::chrono::steady_clock::now() >= pressAt; });
        }

        ASSERT_NO_FATAL_FAILURE(dictate());

        EXPECT_TRUE(
            quillo->waitForLine(logLine(u"Performance"_s, u"dictation_delivery outcome=copy"_s), 0))
            << "no field of another application has the focus: the text goes to the copy panel";
        ASSERT_TRUE(quillo->quit());
        if (HasFailure())
            std::cerr << "quillo's log lines:\n"
                      << quillo->lines().join(u'\n').toStdString() << '\n';
        quillo.reset();
        ASSERT_FALSE(HasFailure());
    }
}

// A user who starts the program and, once its main window has come, goes back to the editor and
// taps while the server has yet to confirm the stored session: the voice bar shows at once, the
// confirmation brings no window of the program in front, and the text goes into the field that
// had the focus at the tap.
TEST_F(DictationEndToEndDesktopTest, ATapWhileTheLaunchChecksTheAccountTypesIntoTheFieldOfTheTap)
{
    const auto confirmation = std::make_shared<ReplyGate>();
    DevelopmentAccounts::of(backend)->refreshGate = confirmation;
    std::unique_ptr<TextFieldProcess> field;
    ASSERT_NO_FATAL_FAILURE(launchWhileTheAccountIsChecked(field));
    const qsizetype reportsBefore = field->reports().size();
    const qsizetype from = quillo->lines().size();

    ASSERT_NO_FATAL_FAILURE(dictate([&] {
        ASSERT_TRUE(processEventsUntil([&] { return showsPanel(keyboard, quillo->processId()); }))
            << "no voice bar while the account is checked";
        EXPECT_FALSE(waitForRequest(u"api/quillo/v1/speech/sessions"_s, 0ms));
        confirmation->open();
    }));

    expectSpokenIn(*field, from);
    expectFocusKept(*field, reportsBefore);
}

// The same tap, while the launch's check of the account loses its connection: the start waits
// while the check is tried again, and the text still goes into the field of the tap, with no
// window of the program coming in front meanwhile.
TEST_F(DictationEndToEndDesktopTest, ATapWhoseAccountCheckLosesItsConnectionTypesAfterTheRetry)
{
    const auto drop = std::make_shared<ReplyGate>();
    DevelopmentAccounts &accounts = *DevelopmentAccounts::of(backend);
    accounts.refreshesToDrop = 1;
    accounts.refreshGate = drop;
    std::unique_ptr<TextFieldProcess> field;
    ASSERT_NO_FATAL_FAILURE(launchWhileTheAccountIsChecked(field));
    const qsizetype reportsBefore = field->reports().size();
    const qsizetype from = quillo->lines().size();

    ASSERT_NO_FATAL_FAILURE(dictate([&] {
        ASSERT_TRUE(processEventsUntil([&] { return showsPanel(keyboard, quillo->processId()); }))
            << "no voice bar while the account is checked";
        backend.clearRequests();
        drop->open();
        // The check is tried again after the dropped one.
        ASSERT_TRUE(waitForRequest(u"api/collections/users/auth-refresh"_s));
    }));

    expectSpokenIn(*field, from);
    EXPECT_EQ(accounts.refreshesToDrop, 0);
    expectFocusKept(*field, reportsBefore);
}

// The session ends the program (SIGTERM) while it listens: the speech connection is closed as a
// client closes it, its close frame reaching the service, and the program quits without a
// complaint from Qt about what it took down.
TEST_F(DictationEndToEndDesktopTest, AQuitWhileListeningClosesTheSpeechConnection)
{
    ASSERT_NO_FATAL_FAILURE(startQuillo(u"direct"_s));
    const qsizetype from = quillo->lines().size();
    tapRightControl();
    ASSERT_TRUE(quillo->waitForLine(
        logLine(u"Performance"_s, u"dictation_initialization mode=provisional .*"_s), from));
    {
        RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
        ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
    }
    ASSERT_TRUE(processEventsUntil([&] {
        const auto connections = speechService.connections();
        return !connections.empty() && connections.back().audio().size() >= 16000;
    }));

    ASSERT_TRUE(quillo->quit());
    ASSERT_TRUE(processEventsUntil([&] { return !speechService.connections().back().isOpen; }));
    const EmulatedConnection connection = speechService.connections().back();
    EXPECT_EQ(connection.closeCode, 1000);
    EXPECT_EQ(connection.closeFrames, 1);
    EXPECT_FALSE(connection.endedByService);
    EXPECT_EQ(quillo->linesMatching(QRegularExpression(u"QObject::|nullptr"_s)), QStringList());
}

} // namespace
} // namespace Quillo
