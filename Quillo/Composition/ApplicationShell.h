#pragma once

#include "App/QuilloAccountDeletionState.h"
#include "MainWindow/Navigation/MainSection.h"
#include "Panels/MainMenu.h"
#include "Settings/SettingsDestination.h"
#include "Support/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSessionManager;

namespace Quillo {

class AppModel;
class AudioInputDeviceManaging;
class DictationController;
class FeedbackDraft;
class StatusItem;
class StatusMenuController;

// What the application does around its windows: the status item and its menu, the launch,
// coming forward again, the URLs it is opened with, and quitting. It asks for the windows and
// the refreshes of the stores by its signals, which the object graph connects.
class ApplicationShell : public QObject
{
    Q_OBJECT

public:
    // Takes a URL the browser handed back while a sign-in waits for it: true when it was the
    // pending sign-in's valid callback; any other URL is ignored without a message.
    using AuthenticationCallbackHandler = std::function<bool(const QString &url)>;

    // `dictation`: the road the status item and menu show. `inputDevices`: the model's list of
    // microphones, which the status menu shows. `feedback`: the unsent feedback form, which
    // quitting must not lose without asking.
    ApplicationShell(AppModel &model, const DictationController &dictation,
        AudioInputDeviceManaging &inputDevices, const FeedbackDraft &feedback,
        AuthenticationCallbackHandler handleAuthenticationCallback,
        Clock &clock = SystemClock::shared(), QObject *parent = nullptr);
    ~ApplicationShell() override;

    // The launch: the main menu, the status item with its menu, the model's callbacks and
    // subscriptions, the model's start, and the main window at its home page. `statusItem`: the
    // one shown before the object graph was built; a new one without it.
    void launch(std::unique_ptr<StatusItem> statusItem = nullptr);

    // Whether the application may quit now: refused while feedback is being sent, asked when
    // an unsent draft would be lost.
    bool shouldTerminate();
    // Every way the user quits (the status menu, Ctrl+Q) comes here: terminates when allowed.
    void quit();
    // Quits without asking, as SIGTERM does: the termination steps run while the event loop
    // still runs, what they leave lingering (a speech connection's closing handshake, a keyring
    // call such as a sign-in's save) has up to `lingeringWorkLimit` to end, and then the loop
    // ends. A second call ends the loop at once.
    void terminate();
    static constexpr std::chrono::seconds lingeringWorkLimit {1};
    // The session manager asks before the desktop session ends; a refusal cancels the logout.
    void commitSessionData(QSessionManager &manager);

    // A later start of the program: its URLs are opened, a plain start brings the main window
    // forward.
    void openURLs(const QStringList &urls);
    void reopen();

    // What the main menu's entries of the application do: the pages of the main window and the
    // settings come forward, quitting asks as any quit does.
    MainMenu::Commands mainMenuCommands();

    // Made by the launch.
    MainMenu *mainMenu() const { return m_mainMenu.get(); }
    StatusItem *statusItem() const { return m_statusItem.get(); }
    StatusMenuController *statusMenu() const { return m_statusMenu.get(); }

Q_SIGNALS:
    // Bring the main window forward: at `section`, or as it was without one.
    void mainWindowRequested(std::optional<MainSection> section);
    // Show the main window as it was, without taking the focus from the application in front.
    void mainWindowShowRequested();
    void settingsRequested(std::optional<SettingsDestination> destination);
    // After a sign-out: the settings, help and feedback windows close and forget their state.
    void settingsResetRequested();
    // The last step of quitting: the settings windows close, the panels hide.
    void closeRequested();
    // What the main window shows is reloaded whenever it comes forward.
    void historyRefreshRequested();
    void vocabularyRefreshRequested();
    // A failure to tell the user, as the localization key of its text.
    void errorRaised(const QString &key);

private:
    bool mayTerminate(const std::function<bool()> &askDiscardDraft) const;
    void showMainWindow(std::optional<MainSection> section = std::nullopt);
    // What the main window shows is brought up to date.
    void refreshMainWindow();
    void openSettingsFromMenu();
    void accountStatusDidChange();
    // Opens the settings at the first requirement still missing besides the account, once the
    // permissions have answered.
    QCoro::Task<> openFirstMissingRequirement();
    // A dictation is in flight, or shows how it ended: the user's application keeps the focus.
    bool dictationHoldsFocus() const;
    // The settings close once a deletion that ended the account is closed.
    void accountDeletionStateDidChange();
    void applicationBecameActive();
    // Stops everything, once.
    void willTerminate();

    AppModel &model;
    const DictationController &dictation;
    AudioInputDeviceManaging &inputDevices;
    const FeedbackDraft &feedback;
    AuthenticationCallbackHandler handleAuthenticationCallback;
    Clock &clock;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<StatusMenuController> m_statusMenu;
    std::unique_ptr<StatusItem> m_statusItem;
    QuilloAccountDeletionState lastDeletionState;
    bool terminated = false;
};

} // namespace Quillo
