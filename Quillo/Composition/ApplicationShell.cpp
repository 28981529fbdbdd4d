#include "Composition/ApplicationShell.h"

#include "App/AppModel.h"
#include "Ask/Exchange/AskSession.h"
#include "Localization/InterfaceLanguageNotifier.h"
#include "Localization/L10n.h"
#include "Panels/StatusItem.h"
#include "Panels/StatusMenuController.h"
#include "Settings/Feedback/FeedbackDiscardQuestion.h"
#include "Settings/FeedbackDraft.h"
#include "Support/LingeringWork.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>

namespace Quillo {

ApplicationShell::ApplicationShell(AppModel &model, const DictationController &dictation,
    AudioInputDeviceManaging &inputDevices, const FeedbackDraft &feedback,
    AuthenticationCallbackHandler handleAuthenticationCallback, Clock &clock, QObject *parent)
    : QObject(parent)
    , model(model)
    , dictation(dictation)
    , inputDevices(inputDevices)
    , feedback(feedback)
    , handleAuthenticationCallback(std::move(handleAuthenticationCallback))
    , clock(clock)
{
    // A quit that did not come through `terminate` (the session manager's) runs the termination
    // steps once the loop has ended: what they leave lingering is ended at once.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        willTerminate();
        LingeringWork::shared().loopEnded();
    });
}

ApplicationShell::~ApplicationShell() = default;

void ApplicationShell::launch(std::unique_ptr<StatusItem> statusItem)
{
    // The status menu's rows do what the main menu's entries of the same name do.
    const MainMenu::Commands commands = mainMenuCommands();
    m_mainMenu = std::make_unique<MainMenu>(commands);
    m_statusItem = statusItem ? std::move(statusItem) : std::make_unique<StatusItem>();
    StatusMenuController::Navigation navigation;
    navigation.home = commands.openHome;
    navigation.history = commands.openHistory;
    navigation.writingStyles = commands.openWritingStyles;
    navigation.settings = commands.settings;
    navigation.quit = commands.quit;
    navigation.showError = [this](const QString &key) { Q_EMIT errorRaised(key); };
    m_statusMenu = std::make_unique<StatusMenuController>(
        model, dictation, inputDevices, std::move(navigation));
    m_statusItem->setMenu(m_statusMenu->menu());

    connect(&model, &AppModel::settingsRequested, this,
        [this](std::optional<SettingsDestination> destination) {
            if (destination != SettingsDestination::account
                && model.accountSession().status() == QuilloAccountStatus::signedIn) {
                Q_EMIT settingsRequested(destination);
                return;
            }
            showMainWindow();
        });

    // The phase reaches the status item at once, every value with the current one first, and so
    // do the session kind and the Ask answer's generation that the Ask status word follows; the
    // language and the account only with their changes, a turn of the loop later.
    const auto updateStatusItem = [this] { m_statusItem->update(model); };
    connect(&dictation.state(), &DictationState::phaseChanged, this, updateStatusItem);
    connect(&dictation.state(), &DictationState::sessionKindChanged, this, updateStatusItem);
    connect(&model.askSession(), &AskSession::isGeneratingChanged, this, updateStatusItem);
    updateStatusItem();
    connect(L10n::notifier(), &InterfaceLanguageNotifier::interfaceLanguageDidChange, this,
        updateStatusItem);
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this,
        &ApplicationShell::accountStatusDidChange, Qt::QueuedConnection);
    connect(&model.accountDeletion(), &AccountDeletionFlow::stateChanged, this,
        &ApplicationShell::accountDeletionStateDidChange, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });

    model.start();
    showMainWindow(MainSection::home);
}

MainMenu::Commands ApplicationShell::mainMenuCommands()
{
    return {
        .settings = [this] { openSettingsFromMenu(); },
        .quit = [this] { quit(); },
        .openHome = [this] { showMainWindow(MainSection::home); },
        .openHistory = [this] { showMainWindow(MainSection::history); },
        .openWritingStyles = [this] { showMainWindow(MainSection::writingStyle); },
        .openTranslation = [this] { showMainWindow(MainSection::translation); },
    };
}

void ApplicationShell::showMainWindow(std::optional<MainSection> section)
{
    Q_EMIT mainWindowRequested(section);
    refreshMainWindow();
}

void ApplicationShell::refreshMainWindow()
{
    Q_EMIT historyRefreshRequested();
    Q_EMIT vocabularyRefreshRequested();
    model.refreshPermissions();
}

void ApplicationShell::openSettingsFromMenu()
{
    if (model.accountSession().status() != QuilloAccountStatus::signedIn) {
        showMainWindow();
        return;
    }
    model.refreshPermissions();
    Q_EMIT settingsRequested(std::nullopt);
}

void ApplicationShell::accountStatusDidChange()
{
    switch (model.accountSession().status()) {
    case QuilloAccountStatus::restoring:
    case QuilloAccountStatus::submitting:
        return;
    case QuilloAccountStatus::signedIn: {
        // A restore tried again later signs in quietly: the windows open follow the account, and
        // none comes forward while the user works elsewhere.
        if (model.accountSession().changedInBackground())
            return;
        // A dictation waiting for this verdict, or running, keeps the user's application in front,
        // where its text goes.
        if (dictationHoldsFocus()) {
            Q_EMIT mainWindowShowRequested();
            refreshMainWindow();
            return;
        }
        showMainWindow();
        openFirstMissingRequirement();
        return;
    }
    case QuilloAccountStatus::signedOut:
    case QuilloAccountStatus::expired:
        // A deleted account's result stays in front until it is acknowledged; the end of the
        // deletion brings the main window forward then.
        if (model.accountDeletion().state().kind() == QuilloAccountDeletionState::Kind::deleted)
            return;
        Q_EMIT settingsResetRequested();
        // The sign-in screen comes up behind a dictation in flight or showing how it ended.
        if (dictationHoldsFocus()) {
            Q_EMIT mainWindowShowRequested();
            refreshMainWindow();
            return;
        }
        showMainWindow();
        return;
    }
}

QCoro::Task<> ApplicationShell::openFirstMissingRequirement()
{
    const QPointer<ApplicationShell> self(this);
    co_await model.permissionsAnswered();
    if (!self || self->model.accountSession().status() != QuilloAccountStatus::signedIn)
        co_return;
    const auto missing = self->model.firstMissingRequirement();
    if (missing && missing != SettingsDestination::account)
        Q_EMIT self->settingsRequested(missing);
}

bool ApplicationShell::dictationHoldsFocus() const
{
    const DictationPhase::Kind phase = dictation.state().phase().kind();
    return dictation.hasActivity() || phase == DictationPhase::Kind::inserted
        || phase == DictationPhase::Kind::failed;
}

void ApplicationShell::accountDeletionStateDidChange()
{
    const QuilloAccountDeletionState &state = model.accountDeletion().state();
    // Queued changes may repeat a value already handled.
    if (state == lastDeletionState)
        return;
    lastDeletionState = state;
    if (state.kind() == QuilloAccountDeletionState::Kind::idle
        && model.accountSession().status() != QuilloAccountStatus::signedIn) {
        Q_EMIT settingsResetRequested();
        showMainWindow();
    }
}

void ApplicationShell::applicationBecameActive()
{
    model.refreshPermissions();
    Q_EMIT vocabularyRefreshRequested();
}

void ApplicationShell::openURLs(const QStringList &urls)
{
    if (!handleAuthenticationCallback)
        return;
    for (const QString &url : urls) {
        if (handleAuthenticationCallback(url)) {
            showMainWindow();
            return;
        }
    }
}

void ApplicationShell::reopen()
{
    showMainWindow();
}

bool ApplicationShell::shouldTerminate()
{
    return mayTerminate([] { return FeedbackDiscardQuestion::ask(nullptr); });
}

bool ApplicationShell::mayTerminate(const std::function<bool()> &askDiscardDraft) const
{
    if (feedback.isSubmitting())
        return false;
    if (feedback.hasContent())
        return askDiscardDraft();
    return true;
}

void ApplicationShell::quit()
{
    if (shouldTerminate())
        terminate();
}

void ApplicationShell::terminate()
{
    // A second request does not wait for what the first one left lingering.
    if (terminated) {
        QCoreApplication::quit();
        return;
    }
    willTerminate();
    LingeringWork::shared().whenDone(clock, lingeringWorkLimit, [] { QCoreApplication::quit(); });
}

void ApplicationShell::commitSessionData(QSessionManager &manager)
{
    // The question needs the session manager's leave; without it an unsent draft keeps the
    // session from ending.
    const bool mayQuit = mayTerminate([&] {
        if (!manager.allowsInteraction())
            return false;
        const bool discard = FeedbackDiscardQuestion::ask(nullptr);
        manager.release();
        return discard;
    });
    if (!mayQuit)
        manager.cancel();
}

void ApplicationShell::willTerminate()
{
    if (terminated)
        return;
    terminated = true;
    Q_EMIT closeRequested();
    model.prepareForTermination();
}

} // namespace Quillo
