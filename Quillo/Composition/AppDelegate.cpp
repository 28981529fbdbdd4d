/*
 * Builds the program's services, joins them in one model and one dictation controller, and routes
 * their requests to windows and panels. The constructor makes everything that needs no window.
 * applicationDidFinishLaunching then makes the panels and the shell, connects them and launches;
 * the handlers for launch requests and URLs use the shell, so they must come after it. The main
 * window, the settings coordinator and the feedback draft are made on first use and then kept.
 * Stores, input devices and desktop services are shared between these parts, while events travel
 * as Qt signals.
 */
#include "Composition/AppDelegate.h"

#include "App/AppModel.h"
#include "App/DictationPreferencesStore.h"
#include "App/LaunchEnvironment.h"
#include "Ask/AskPanel/AskResultView.h"
#include "Ask/AskPanel/AskResultWindowController.h"
#include "Ask/Exchange/AskSession.h"
#include "Audio/AudioCaptureService.h"
#include "Audio/AudioInputDeviceManager.h"
#include "Audio/RecordingArchive.h"
#include "Audio/Speech/QuilloBackendSpeechAuthorizer.h"
#include "Audio/Speech/SonioxRealtimeClient.h"
#include "Audio/Speech/SpeechSessionLeaseManager.h"
#include "Backend/AsyncTokenStore.h"
#include "Backend/BrowserAuthenticationPresenter.h"
#include "Backend/KeychainStore.h"
#include "Backend/PocketBaseAccountClient.h"
#include "Backend/QuilloBackendAskClient.h"
#include "Backend/QuilloBackendFeedbackClient.h"
#include "Backend/QuilloBackendRuntimeConfiguration.h"
#include "Backend/QuilloBackendTextProcessingClient.h"
#include "Composition/ApplicationShell.h"
#include "Composition/DictationRoadWiring.h"
#include "Dictation/HotKeys/HotKeyMonitor.h"
#include "History/AsyncCloudHistoryOutbox.h"
#include "History/HistoryInstallationIdentityStore.h"
#include "History/HistoryStore.h"
#include "History/PocketBaseHistoryClient.h"
#include "Localization/L10n.h"
#include "MainWindow/MainView.h"
#include "MainWindow/MainWindow.h"
#include "MainWindow/Navigation/MainNavigationModel.h"
#include "Panels/StatusItem.h"
#include "Panels/TranscriptResultWindowController.h"
#include "Panels/VoiceBarWindowController.h"
#include "Platform/LaunchRequest.h"
#include "Platform/Linux/AddressBookModule.h"
#include "Platform/Linux/AtspiAccessibilityPermission.h"
#include "Platform/Linux/AtspiAskSelectionService.h"
#include "Platform/Linux/AtspiFocusTracker.h"
#include "Platform/Linux/DesktopServicesURLOpener.h"
#include "Platform/Linux/DesktopSettingsLauncher.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/HostnamedComputerName.h"
#include "Platform/Linux/MediaPlayerModule.h"
#include "Platform/Linux/ProcSocketSendBuffers.h"
#include "Platform/Linux/PulseAudioConnection.h"
#include "Platform/Linux/PulseAudioMicrophoneAccess.h"
#include "Platform/Linux/PulseAudioMicrophoneStream.h"
#include "Platform/Linux/PulseAudioSourceDirectory.h"
#include "Platform/Linux/QClipboardPasteboard.h"
#include "Platform/Linux/QtNetworkReachability.h"
#include "Platform/Linux/SecretServiceStore.h"
#include "Platform/Linux/X11KeyEventTranslator.h"
#include "Platform/Linux/X11PanelDesktop.h"
#include "Platform/Linux/XInputKeyboardTap.h"
#include "Platform/Linux/XTestKeyEventPoster.h"
#include "Settings/Feedback/FeedbackPresentation.h"
#include "Settings/Feedback/FeedbackView.h"
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"
#include "TextProcessing/Insertion/TextInsertionService.h"
#include "Views/PageBlocks/ConfirmationAlert.h"
#include "Views/PageBlocks/ErrorNotice.h"
#include "Vocabulary/PersonalVocabularyStore.h"
#include "Vocabulary/PocketBasePersonalVocabularyClient.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

// Whether Ask is offered; off in the shipped configuration.
constexpr bool askAnythingEnabled = false;

} // namespace

// With no browser passed, links open through DesktopServicesURLOpener; one that is passed takes
// its place wherever workspace is used. The preferences have no such fallback: they are
// dereferenced below, so they must not be null. The model is built near the end because it takes
// over the finished set of services.
AppDelegate::AppDelegate(
    std::unique_ptr<PreferenceDatabase> preferences, std::unique_ptr<URLOpening> browser)
    : userDefaults(std::move(preferences))
    , secrets(std::make_shared<SecretServiceStore>())
    , workspace(browser ? std::move(browser) : std::make_unique<DesktopServicesURLOpener>())
    , accessibility(std::make_shared<AtspiAccessibilityPermission>())
    , keyTranslator(std::make_unique<X11KeyEventTranslator>())
    , privacySettings(std::make_shared<DesktopSettingsLauncher>())
    , addressBook(std::make_shared<AddressBookModule>())
    , desktopApplications(std::make_shared<EwmhWorkspace>())
    , sendBuffers(std::make_unique<ProcSocketSendBuffers>())
    , m_navigation(std::make_unique<MainNavigationModel>())
{
    // These callbacks capture the delegate and are only stored here. They must not run before the
    // constructor has made the model, because settingsSupport dereferences it when it builds the
    // coordinator.
    m_navigation->openSettings
        = [this](std::optional<SettingsDestination> destination) { showSettings(destination); };
    m_navigation->openHelp = [this] { settingsSupport().showHelp(); };
    m_navigation->openFeedback = [this] { settingsSupport().showFeedback(); };

    // Each object reads the runtime configuration afresh, as it would on its own.
    const auto configuration = [] { return QuilloBackendRuntimeConfiguration::current(); };
    // One TLS trust for every connection of the program, the backend's clients and the speech
    // service's socket, built by the first of them.
    CloudSessionConfiguration session = CloudSessionConfiguration::current();
    // Set before the session is handed to any client, so that each one below receives it. The
    // pointer is borrowed: the delegate keeps ownership, and the object must outlive whatever
    // still uses the session.
    session.sendBuffers = sendBuffers.get();

    // One reading serves the history store's address, its environment and the name of its identity
    // entry, so these three agree with each other. The entry's name is the account's keychain
    // service with a suffix, which keeps it apart from the account's own.
    const QuilloBackendRuntimeConfiguration backend = configuration();
    // Kept in a member as well as in the services, because the dictation road, the main window,
    // the settings and the shell's refresh all work on this same store.
    m_historyStore = std::make_shared<HistoryStore>(HistoryStore::Options {},
        HistoryStore::Collaborators {
            .cloudClient = std::make_shared<PocketBaseHistoryClient>(backend.baseURL, session),
            .outbox = std::make_shared<AsyncCloudHistoryOutbox>(
                std::make_shared<CloudHistoryOutbox>()),
            .identityStore = std::make_shared<HistoryInstallationIdentityStore>(
                secrets, backend.authKeychainService + u".history-installation"_s),
            .environment = backend.environment,
            .computerName = std::make_shared<HostnamedComputerName>(),
            .makePlayer = &MediaPlayerModule::makePlayer,
        });

    // A collecting place that is moved into the model at the end of the constructor. Whatever the
    // delegate needs afterwards has to be kept in a member or a local of its own, since the moved
    // pointers here are null from then on.
    AppModel::Services services;
    services.preferencesStore = std::make_shared<DictationPreferencesStore>(*userDefaults);
    const auto keychain = std::make_shared<KeychainStore>(secrets, configuration());
    // The service name is read from the very store being wrapped, so the wrapper and the store
    // cannot disagree about it.
    services.asyncKeychain
        = std::make_shared<AsyncTokenStore>(keychain, *userDefaults, keychain->authService);
    services.accountClient = std::make_shared<PocketBaseAccountClient>(configuration(), session);
    services.feedbackClient
        = std::make_shared<QuilloBackendFeedbackClient>(configuration().baseURL, session);
    // Sign-in pages open through the same opener as links from the main window and the Ask result.
    // It is passed by reference and stays owned by the delegate.
    services.browserAuthentication = std::make_shared<BrowserAuthenticationPresenter>(*workspace);
    services.networkReachability = std::make_shared<QtNetworkReachability>();
    services.historyStore = m_historyStore;
    // Kept in a member too: the dictation road, the main window and the refresh on activation use
    // the same terms as the model.
    m_vocabularyStore = std::make_shared<PersonalVocabularyStore>(
        std::make_shared<PocketBasePersonalVocabularyClient>(configuration().baseURL, session),
        PersonalVocabularyCache(), configuration().environment);
    services.vocabularyStore = m_vocabularyStore;
    services.askSession = std::make_shared<AskSession>(
        std::make_shared<QuilloBackendAskClient>(configuration().baseURL, session));
    services.speechLeaseManager = std::make_shared<SpeechSessionLeaseManager>(
        std::make_shared<QuilloBackendSpeechAuthorizer>(configuration().baseURL, session));
    // One sound-server client for microphone, devices, outputs and cues.
    const auto soundServer = std::make_shared<PulseAudioConnection>();
    // The one accessibility object also answers the hot key monitor, the text insertion, the Ask
    // selection and the settings, so a change of the permission is seen by all of them without
    // being passed around.
    services.permissionAccess = DictationPermissionAccess::probing(
        accessibility, std::make_shared<PulseAudioMicrophoneAccess>(soundServer));
    services.privacySettings = privacySettings;
    // The dictation's insertion and Ask's selection share the front application and the focus.
    const auto focus = std::make_shared<AtspiFocusTracker>();
    // Stays in a member because the shell and the settings coordinator are given references to it
    // later, after the services have been moved into the model.
    inputDevices = std::make_shared<AudioInputDeviceManager>(
        *userDefaults, std::make_shared<PulseAudioSourceDirectory>(soundServer));
    services.inputDevices = inputDevices;
    services.audioCapture = std::make_shared<AudioCaptureService>(
        std::make_unique<PulseAudioMicrophoneStream>(soundServer));

    // The permission check runs for every key event on the monitor's thread: it answers from
    // state the accessibility bus keeps current. The environment is read once: the permission
    // poll asks both checks every half second. The interface thread does not wait for the tap to
    // come up (the display's round trips): a tap that fails is built again by the next poll.
    const auto hotKeyMonitor = std::make_shared<HotKeyMonitor>(
        [] { return std::make_unique<XInputKeyboardTap>(); },
        [allowed = hotKeyMonitoringAllowed(QProcessEnvironment::systemEnvironment())] {
            return allowed;
        },
        [accessibility = accessibility] { return accessibility->isGranted(); }, askAnythingEnabled,
        SystemClock::shared(), HotKeyEventTapWorker::Waits {.start = std::nullopt});
    // The stored shortcuts are in place before the monitor is handed to the services, so nobody
    // who gets it from there meets it without them. The same Ask switch goes to the monitor, to
    // this loading and to the dictation road; the three must agree.
    hotKeyMonitor->updateShortcuts(
        services.preferencesStore->loadActionShortcuts(askAnythingEnabled));
    services.hotKeyMonitor = hotKeyMonitor;

    // Has to run before the services are moved into the model: both calls here take them while
    // they are still filled. Front application, focus and accessibility are the same objects for
    // insertion and for the Ask selection, so both judge the target from one view of the desktop.
    // The controller stays with the delegate, which later connects to its state and its signals.
    m_dictation = addDictationRoad(services,
        dictationRoadServices(services,
            {
                .makeRealtimeClient
                = SonioxRealtimeClient::factory(SonioxRealtimeClient::currentEndpoint(), session),
                .makeRecordingArchive = makeRecordingArchiveFactory(),
                .soundServer = soundServer,
                .textInsertion
                = std::make_shared<TextInsertionService>(TextInsertionService::Desktop {
                    .accessibility = accessibility,
                    .workspace = desktopApplications,
                    .focus = focus,
                    .pasteboard = std::make_shared<QClipboardPasteboard>(),
                    .keyEvents = std::make_shared<XTestKeyEventPoster>(),
                    .ownProcessId = QCoreApplication::applicationPid(),
                }),
                .history = m_historyStore,
                .vocabulary = m_vocabularyStore,
                .textProcessing = std::make_shared<QuilloBackendTextProcessingClient>(
                    configuration().baseURL, session),
                .askSelection = std::make_shared<AtspiAskSelectionService>(
                    AtspiAskInsertionTarget::Desktop {
                        .accessibility = accessibility,
                        .workspace = desktopApplications,
                        .focus = focus,
                    },
                    QCoreApplication::applicationPid()),
            }),
        askAnythingEnabled);
    // From here on the services are reached through the model, and the local set must not be read
    // again.
    m_model = std::make_unique<AppModel>(std::move(services));
    // The accessibility bus answers after construction: its answer and every change reach the
    // model at once rather than at the next poll.
    QObject::connect(accessibility.get(), &AtspiAccessibilityPermission::changed, m_model.get(),
        &AppModel::refreshPermissions);
}

// Defined here because destroying the unique_ptr members needs their complete types, which the
// includes of this file supply.
AppDelegate::~AppDelegate() = default;

// Makes the three panels and connects them to the model and the dictation state. It runs once,
// before the shell exists, so that later slots can use the panels without checking for null.
void AppDelegate::installPanels()
{
    Clock &clock = SystemClock::shared();
    // Made first, since all three panels are given a reference to it; it has to outlive them.
    panelDesktop = std::make_unique<X11PanelDesktop>();
    m_voiceBar = std::make_unique<VoiceBarWindowController>(*m_model, *panelDesktop, clock);
    // The clipboard is taken once; each copy replaces its contents with the plain text alone.
    clipboard = std::make_shared<QClipboardPasteboard>();
    // The callback holds its own share of the clipboard, whereas the Ask panel below gets a plain
    // reference and relies on the member. The result of the write goes back to the panel.
    m_transcriptResult = std::make_unique<TranscriptResultWindowController>(
        *panelDesktop, clock, [clipboard = clipboard](const QString &text) {
            return clipboard->write({{{Pasteboard::plainTextType, text.toUtf8()}}});
        });
    m_askResult = std::make_unique<AskResultWindowController>(
        m_model->askSession(), *clipboard, *workspace, clock, *panelDesktop);

    // The panel is the receiver as well as the captured pointer, so Qt drops the connection when
    // the panel is destroyed and the slot cannot run on a dead one.
    const QPointer voiceBar(m_voiceBar.get());
    const QPointer resultPanel(m_transcriptResult.get());
    QObject::connect(
        m_model.get(), &AppModel::voiceBarVisibilityRequested, voiceBar, [voiceBar](bool visible) {
            if (visible)
                voiceBar->showVoiceBar();
            else
                voiceBar->hideVoiceBar();
        });
    const QPointer askPanel(m_askResult.get());
    QObject::connect(
        m_model.get(), &AppModel::askResultVisibilityRequested, askPanel, [askPanel](bool visible) {
            if (visible)
                askPanel->show();
            else
                askPanel->hide();
        });
    // Queued: the alert waits for its answer in an event loop of its own, outside the start that
    // asked for it.
    QObject::connect(
        m_model.get(), &AppModel::askConsentRequested, m_model.get(),
        [this] { presentAskConsentAlert(); }, Qt::QueuedConnection);
    // Goes straight back to the model: the panel asks for the retry and the model runs it, so no
    // exchange is started from here.
    QObject::connect(
        askPanel, &AskResultWindowController::retryRequested, m_model.get(), &AppModel::retryAsk);
    QObject::connect(askPanel, &AskResultWindowController::settingsRequested, askPanel,
        [this] { showSettings(SettingsDestination::openAI); });
    QObject::connect(m_model.get(), &AppModel::transcriptRequiresCopy, resultPanel,
        &TranscriptResultWindowController::showResultPanel);
    QObject::connect(m_model.get(), &AppModel::historySaveSettled, resultPanel,
        &TranscriptResultWindowController::settleHistorySave);
    QObject::connect(m_model.get(), &AppModel::dictationStarted, resultPanel,
        &TranscriptResultWindowController::hideResultPanel);
    // A result waiting to be copied makes way for the next dictation.
    const DictationState &dictation = m_dictation->state();
    // The slot gets no phase from the signal and reads it from the state, which is the sender and
    // therefore alive while the slot runs. Only a busy phase hides the panel; other changes leave
    // a waiting result where it is.
    QObject::connect(
        &dictation, &DictationState::phaseChanged, resultPanel, [&dictation, resultPanel] {
            if (dictation.phase().isBusy())
                resultPanel->hideResultPanel();
        });
}

// Asks the user for consent to Ask and passes the answer to the model. The texts are looked up
// inside the callback, when the alert wants its question, rather than before the call.
void AppDelegate::presentAskConsentAlert()
{
    const bool accepted = ConfirmationAlert::ask(nullptr, [] {
        return ConfirmationAlert::Question {
            .title = L10n::string(u"ask.consent.title"),
            .message
            = L10n::string(u"ask.data_use") + u"\n\n"_s + L10n::string(u"ask.consent.again"),
            .confirmTitle = L10n::string(u"ask.consent.accept"),
            .cancelTitle = L10n::string(u"ask.cancel"),
            .isDestructive = false,
        };
    });
    // A refusal is reported just like an acceptance, as false, so the model's request for consent
    // does not stay open.
    m_model->resolveAskConsent(accepted);
}

// Checks each panel because nothing here depends on installPanels having run; before that there is
// simply nothing to hide.
void AppDelegate::hidePanels()
{
    if (m_voiceBar)
        m_voiceBar->hideVoiceBar();
    if (m_transcriptResult)
        m_transcriptResult->hideResultPanel();
    if (m_askResult)
        m_askResult->hide();
}

// The order matters: panels first, as the slots below dereference them, then the shell, then its
// connections, and the launch last.
void AppDelegate::applicationDidFinishLaunching(std::unique_ptr<StatusItem> statusItem)
{
    installPanels();
    // The shell receives references to the model, the controller, the devices and the feedback
    // draft, so the delegate must keep them alive as long as the shell. Asking for the draft makes
    // it now, even if the user never opens the feedback window.
    m_shell
        = std::make_unique<ApplicationShell>(*m_model, *m_dictation, *inputDevices, feedbackDraft(),
            [this](const QString &url) { return m_model->handleAuthenticationCallback(url); });
    ApplicationShell *shell = m_shell.get();
    // The shell is both sender and context in the connections made on it, so they end with it.
    // Closing covers the settings windows and the panels; the main window is not touched in this
    // slot.
    QObject::connect(shell, &ApplicationShell::closeRequested, shell, [this] {
        settingsSupport().close();
        hidePanels();
    });
    // At a sign-out nothing of the account stays on screen: its windows are reset, and its
    // dictation waiting to be copied and its Ask answer are put away.
    QObject::connect(shell, &ApplicationShell::settingsResetRequested, shell, [this] {
        settingsSupport().resetForSignOut();
        // No null checks are needed, since installPanels ran at the top of this function. The
        // voice bar is left alone here and in the step-aside below.
        m_transcriptResult->hideResultPanel();
        m_askResult->hide();
    });
    // Before a dictation started from the status menu: every window and panel of ours steps
    // aside, and the application the user worked in gets the focus back.
    QObject::connect(m_dictation.get(), &DictationController::stepAsideRequested, shell, [this] {
        // Our windows are hidden before another application is activated, so none of them is left
        // in front of it. The main window is checked because it may never have been made.
        settingsSupport().hideAll();
        if (mainWindow)
            mainWindow->hide();
        m_transcriptResult->hideResultPanel();
        m_askResult->hide();
        // Our own process id tells the workspace which application to pass over when it picks the
        // one to activate.
        desktopApplications->activateOtherApplication(QCoreApplication::applicationPid());
    });
    // Each time the main window comes forward its history is brought up to date: the account's
    // from the server, or a local store's from its database.
    QObject::connect(
        shell, &ApplicationShell::historyRefreshRequested, shell, [store = m_historyStore] {
            if (store->isCloudBacked())
                store->refresh();
            else
                store->reload();
        });
    // Each time the application becomes active the terms are brought up to date.
    QObject::connect(shell, &ApplicationShell::vocabularyRefreshRequested, shell,
        [store = m_vocabularyStore] { store->refresh(); });
    // This request may change the section, refreshes the permissions and brings the window
    // forward. The next one only shows the window without activating it and leaves the section as
    // it is.
    QObject::connect(shell, &ApplicationShell::mainWindowRequested, shell,
        [this](std::optional<MainSection> section) { showMainWindow(section); });
    QObject::connect(shell, &ApplicationShell::mainWindowShowRequested, shell,
        [this] { makeMainWindow().showWithoutActivating(); });
    QObject::connect(shell, &ApplicationShell::settingsRequested, shell,
        [this](std::optional<SettingsDestination> destination) { showSettings(destination); });
    QObject::connect(shell, &ApplicationShell::errorRaised, shell,
        [](const QString &key) { ErrorNotice::show(key); });
    // Last, so that a signal the shell raises while launching already finds its slot, for example
    // a request for the main window.
    m_shell->launch(std::move(statusItem));
}

void AppDelegate::showMainWindow(std::optional<MainSection> section)
{
    // The section is set in the navigation model before the window is made or presented, so the
    // window does not come forward on the old one first. Without a section the current selection
    // stays.
    if (section)
        m_navigation->setSelection(*section);
    makeMainWindow();
    // Asked on each showing, so that a permission changed while the window was away does not have
    // to wait for the next poll.
    m_model->refreshPermissions();
    mainWindow->present();
}

// Returns the one main window, making it on the first call without showing it; the callers decide
// whether it is presented or shown without activation. A hidden window is kept and returned again.
MainWindow &AppDelegate::makeMainWindow()
{
    if (!mainWindow) {
        // The view works on the delegate's own model, stores and navigation by reference, so the
        // window must be gone before they are.
        auto *content = new MainView(*m_model, *m_historyStore,
            {*m_vocabularyStore, addressBook, *privacySettings, SystemClock::shared()},
            *m_navigation, *workspace, QuilloBackendRuntimeConfiguration::current().authWebOrigin,
            SystemClock::shared());
        mainWindow = std::make_unique<MainWindow>(content, *userDefaults);
        // The menu belongs to the shell, so the window cannot be made before
        // applicationDidFinishLaunching has built it. The assertion checks this in debug builds
        // only.
        Q_ASSERT(m_shell);
        mainWindow->setMenuBar(m_shell->mainMenu()->makeMenuBar(mainWindow.get()));
    }
    return *mainWindow;
}

void AppDelegate::showSettings(std::optional<SettingsDestination> destination)
{
    settingsSupport().showSettings(destination);
}

// Makes the draft on first use and returns the same one afterwards. The shell, the settings
// coordinator and each feedback view share it, so what they read and change is one state. The
// model must exist before the first call, because its pointer is captured here for sending.
FeedbackPresentation &AppDelegate::feedbackDraft()
{
    if (!m_feedback) {
        m_feedback
            = std::make_unique<FeedbackPresentation>(std::make_shared<QClipboardPasteboard>(),
                [model = m_model.get()](QString description, QList<FeedbackUpload> attachments) {
                    return model->submitFeedback(std::move(description), std::move(attachments));
                });
    }
    return *m_feedback;
}

// Builds the coordinator on first use, from members that the constructor has filled by then.
// Closing, hiding and the sign-out reset come through here too, so any of them may be the call
// that builds it.
SettingsSupportCoordinator &AppDelegate::settingsSupport()
{
    if (!m_settingsSupport) {
        // The coordinator gets references and a pointer to the draft, and owns none of them. Its
        // view factory makes a new FeedbackView at each call, but over the same draft, so a view
        // can be replaced without starting the draft afresh.
        m_settingsSupport = std::make_unique<SettingsSupportCoordinator>(*m_model,
            SettingsSupportCoordinator::Services {
                .accessibility = *accessibility,
                .privacySettings = *privacySettings,
                .keys = *keyTranslator,
                .history = *m_historyStore,
                .preferences = *userDefaults,
                .clock = SystemClock::shared(),
                .inputDevices = *inputDevices,
            },
            SettingsSupportCoordinator::FeedbackForm {.draft = &feedbackDraft(),
                .makeView = [this] { return new FeedbackView(feedbackDraft()); }});
        // Every utility window answers the menu's keys: Ctrl+W closes it, Ctrl+Q quits.
        for (UtilityWindowController *controller : {&m_settingsSupport->settingsWindow(),
                 &m_settingsSupport->helpWindow(), &m_settingsSupport->feedbackWindow()})
            QObject::connect(controller, &UtilityWindowController::windowMade,
                m_settingsSupport.get(), [this](QWidget *window) {
                    // The windows are made later than the coordinator, which is why the shortcuts
                    // are added on this signal. The shell has to exist by then, though not when
                    // the coordinator itself is built.
                    Q_ASSERT(m_shell);
                    m_shell->mainMenu()->addShortcutsTo(*window);
                });
    }
    return *m_settingsSupport;
}

// A request to reopen goes to the shell as such, and any other is treated as a list of URLs. The
// shell is used without a check, so this must not be called before applicationDidFinishLaunching.
void AppDelegate::handleLaunchRequest(const LaunchRequest &request)
{
    if (request.isReopen())
        m_shell->reopen();
    else
        m_shell->openURLs(request.urls);
}

// Takes the same path as a launch request with URLs, and likewise needs the shell to exist.
void AppDelegate::openURLs(const QStringList &urls)
{
    m_shell->openURLs(urls);
}

} // namespace Quillo
