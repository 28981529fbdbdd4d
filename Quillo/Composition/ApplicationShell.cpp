#include "Composition/ApplicationShell.h"

#include "App/AppModel.h"
#include "Panels/StatusItem.h"
#include "Panels/StatusMenuController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

namespace Quillo {

namespace {

void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

} // namespace

ApplicationShell::ApplicationShell(AppModel &model, Windows windows, FeedbackDraft feedback,
    AuthenticationCallbackHandler handleAuthenticationCallback, QObject *parent)
    : QObject(parent)
    , model(model)
    , windows(std::move(windows))
    , feedback(std::move(feedback))
    , handleAuthenticationCallback(std::move(handleAuthenticationCallback))
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
        &ApplicationShell::willTerminate);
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
    navigation.prepareForDictation = [this] { call(windows.stepAsideForDictation); };
    navigation.showError = windows.showError;
    m_statusMenu = std::make_unique<StatusMenuController>(model, std::move(navigation));
    m_statusItem->setMenu(m_statusMenu->menu());

    connect(&model, &AppModel::settingsRequested, this,
        [this](std::optional<SettingsDestination> destination) {
            if (destination != SettingsDestination::account
                && model.accountStatus() == QuilloAccountStatus::signedIn) {
                if (windows.showSettings)
                    windows.showSettings(destination);
                return;
            }
            showMainWindow({});
        });

    // The phase reaches the status item at once, every value with the current one first; the
    // language and the account only with their changes, a turn of the loop later.
    const auto updateStatusItem = [this] { m_statusItem->update(model); };
    connect(&model, &AppModel::phaseChanged, this, updateStatusItem);
    updateStatusItem();
    connect(
        &model, &AppModel::interfaceLanguageChanged, this, updateStatusItem, Qt::QueuedConnection);
    connect(&model, &AppModel::accountStatusChanged, this,
        &ApplicationShell::accountStatusDidChange, Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });

    model.start();
    showMainWindow(windows.showHome);
}

MainMenu::Commands ApplicationShell::mainMenuCommands()
{
    return {
        .settings = [this] { openSettingsFromMenu(); },
        .quit = [this] { quit(); },
        .openHome = [this] { showMainWindow(windows.showHome); },
        .openHistory = [this] { showMainWindow(windows.showHistory); },
        .openWritingStyles = [this] { showMainWindow(windows.showWritingStyles); },
        .openTranslation = [this] { showMainWindow(windows.showTranslation); },
    };
}

void ApplicationShell::showMainWindow(const std::function<void()> &atPage)
{
    call(atPage ? atPage : windows.showMainWindow);
    call(windows.refreshHistory);
    call(windows.refreshVocabulary);
    model.refreshPermissions();
}

void ApplicationShell::openSettingsFromMenu()
{
    if (model.accountStatus() != QuilloAccountStatus::signedIn) {
        showMainWindow({});
        return;
    }
    model.refreshPermissions();
    if (windows.showSettings)
        windows.showSettings(std::nullopt);
}

void ApplicationShell::accountStatusDidChange()
{
    switch (model.accountStatus()) {
    case QuilloAccountStatus::restoring:
    case QuilloAccountStatus::submitting:
        return;
    case QuilloAccountStatus::signedIn: {
        showMainWindow({});
        const auto missing = model.firstMissingRequirement();
        if (missing && missing != SettingsDestination::account && windows.showSettings)
            windows.showSettings(missing);
        return;
    }
    case QuilloAccountStatus::signedOut:
    case QuilloAccountStatus::expired:
        call(windows.resetSettingsForSignOut);
        showMainWindow({});
        return;
    }
}

void ApplicationShell::applicationBecameActive()
{
    model.refreshPermissions();
    call(windows.refreshVocabulary);
}

void ApplicationShell::openURLs(const QStringList &urls)
{
    if (!handleAuthenticationCallback)
        return;
    for (const QString &url : urls) {
        if (handleAuthenticationCallback(url)) {
            showMainWindow({});
            return;
        }
    }
}

void ApplicationShell::reopen()
{
    showMainWindow({});
}

bool ApplicationShell::shouldTerminate()
{
    return mayTerminate([this] { return feedback.confirmDiscard && feedback.confirmDiscard(); });
}

bool ApplicationShell::mayTerminate(const std::function<bool()> &askDiscardDraft) const
{
    if (feedback.isSubmitting && feedback.isSubmitting())
        return false;
    if (feedback.hasContent && feedback.hasContent())
        return askDiscardDraft();
    return true;
}

void ApplicationShell::quit()
{
    if (shouldTerminate())
        QCoreApplication::quit();
}

void ApplicationShell::commitSessionData(QSessionManager &manager)
{
    // The question needs the session manager's leave; without it an unsent draft keeps the
    // session from ending.
    const bool mayQuit = mayTerminate([&] {
        if (!manager.allowsInteraction())
            return false;
        const bool discard = feedback.confirmDiscard && feedback.confirmDiscard();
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
    call(windows.closeForTermination);
    model.prepareForTermination();
}

} // namespace Quillo
