/*
 * Creates the settings, help and feedback windows on first use, each through its accessor, and
 * routes showing, hiding and closing through those accessors. The settings window and its panes
 * share m_settings, which says where the settings are open. Each window's callbacks decide whether
 * it may close and clean up afterwards. The feedback draft is optional, so each use of it is
 * guarded, and its sender follows the account session.
 */
#include "Settings/SettingsWindow/SettingsSupportCoordinator.h"

#include "App/AppModel.h"
#include "Settings/Feedback/FeedbackDiscardQuestion.h"
#include "Settings/FeedbackDraft.h"
#include "Settings/SettingsWindow/HelpView.h"
#include "Settings/SettingsWindow/SettingsView.h"
#include "Settings/SettingsWindow/UtilityWindowController.h"

using namespace Qt::StringLiterals;

namespace Quillo {

// panes keeps a reference to m_settings, so m_settings must stay declared before it; that order
// also destroys panes first.
SettingsSupportCoordinator::SettingsSupportCoordinator(
    AppModel &model, Services services, FeedbackForm feedback, QObject *parent)
    : QObject(parent)
    , model(model)
    , services(services)
    , feedback(std::move(feedback))
    , panes(model, m_settings, services.accessibility, services.privacySettings, services.keys,
          services.history, services.inputDevices)
{
    // Queued, so the handler runs in a later event-loop turn and reads the session as it is then,
    // not as it was when the signal was emitted.
    connect(&model.accountSession(), &AccountSessionFlow::statusChanged, this,
        &SettingsSupportCoordinator::accountDidChange, Qt::QueuedConnection);
    connect(&model.accountSession(), &AccountSessionFlow::emailChanged, this,
        &SettingsSupportCoordinator::accountDidChange, Qt::QueuedConnection);
    // Takes over an account that is already signed in, for which no signal would come.
    accountDidChange();
}

// Defined here because unique_ptr needs the complete window type, which the header only declares.
// The windows are the last members, so they go first, while the panes and m_settings they use
// still exist.
SettingsSupportCoordinator::~SettingsSupportCoordinator() = default;

UtilityWindowController &SettingsSupportCoordinator::settingsWindow()
{
    if (!m_settingsWindow) {
        m_settingsWindow = std::make_unique<UtilityWindowController>(
            UtilityWindowController::Configuration {
                .titleKey = u"navigation.settings"_s,
                .initialSize = {760, 600},
                .minimumSize = {680, 500},
                .frameName = settingsFrameName.toString(),
                .makeContent
                = [this] { return new SettingsView(model, m_settings, panes, services.clock); },
            },
            services.preferences);
        m_settingsWindow->shouldClose = [this] {
            return model.accountDeletion().state().kind()
                != QuilloAccountDeletionState::Kind::deleting;
        };
        // Clearing the destination matters for the next opening: with one left over,
        // RememberedScrollPosition would not restore the recorded offset.
        connect(m_settingsWindow.get(), &UtilityWindowController::didClose, this, [this] {
            m_settings.setMessageDestination(std::nullopt);
            m_settings.setDestination(std::nullopt);
            model.setShortcutRecording(false);
            model.cancelAccountDeletion();
        });
        // Recording also ends when the window merely loses the keyboard, since the next keys are
        // meant for another window.
        connect(m_settingsWindow.get(), &UtilityWindowController::didResignKey, this,
            [this] { model.setShortcutRecording(false); });
    }
    return *m_settingsWindow;
}

UtilityWindowController &SettingsSupportCoordinator::helpWindow()
{
    if (!m_helpWindow) {
        m_helpWindow = std::make_unique<UtilityWindowController>(
            UtilityWindowController::Configuration {
                .titleKey = u"help.title"_s,
                .initialSize = {560, 520},
                .minimumSize = {480, 360},
                .frameName = std::nullopt,
                .makeContent =
                    [this] {
                        auto *view = new HelpView(HelpQuestion::visibleQuestions());
                        // Requests from the help view use the ordinary entry points, so the
                        // permission refresh and the signed-in check apply to them too.
                        connect(view, &HelpView::settingsRequested, this,
                            &SettingsSupportCoordinator::showSettings);
                        connect(view, &HelpView::feedbackRequested, this,
                            &SettingsSupportCoordinator::showFeedback);
                        return view;
                    },
            },
            services.preferences);
    }
    return *m_helpWindow;
}

UtilityWindowController &SettingsSupportCoordinator::feedbackWindow()
{
    if (!m_feedbackWindow) {
        m_feedbackWindow = std::make_unique<UtilityWindowController>(
            UtilityWindowController::Configuration {
                .titleKey = u"feedback.title"_s,
                .initialSize = {600, 560},
                .minimumSize = {520, 460},
                .frameName = std::nullopt,
                .makeContent = feedback.makeView,
            },
            services.preferences);
        m_feedbackWindow->shouldClose = [this] { return mayCloseFeedback(); };
        // The draft is reset only after the window has closed, so when mayCloseFeedback refuses,
        // the text stays.
        connect(m_feedbackWindow.get(), &UtilityWindowController::didClose, this, [this] {
            if (feedback.draft)
                feedback.draft->reset();
        });
    }
    return *m_feedbackWindow;
}

void SettingsSupportCoordinator::showSettings(std::optional<SettingsDestination> destination)
{
    model.refreshPermissions();
    if (destination) {
        // Compared before navigate, which may change the current category. Moving to another
        // category ends shortcut recording; staying in the same one leaves it alone.
        if (category(*destination) != m_settings.category())
            model.setShortcutRecording(false);
        // Set before the window is shown, so a pane appearing for the first time finds the
        // destination and does not scroll back to its old offset. Without a destination the
        // settings open where they were.
        m_settings.navigate(*destination);
    }
    settingsWindow().showWindow();
}

void SettingsSupportCoordinator::showHelp()
{
    helpWindow().showWindow();
}

void SettingsSupportCoordinator::showFeedback()
{
    const AccountSessionFlow &account = model.accountSession();
    // For anyone not signed in no window opens, and a sender left in the draft is removed.
    if (account.status() != QuilloAccountStatus::signedIn) {
        if (feedback.draft)
            feedback.draft->clearAccount();
        return;
    }
    // The queued accountDidChange may not have run yet, so the sender is brought up to date before
    // the form appears.
    if (feedback.draft)
        feedback.draft->setAccountEmail(account.email());
    feedbackWindow().showWindow();
}

void SettingsSupportCoordinator::resetForSignOut()
{
    hideAll();
    if (feedback.draft)
        feedback.draft->clearAccount();
}

void SettingsSupportCoordinator::hideAll()
{
    // Unlike close, this leaves the destination and the draft in place, so the windows can come
    // back with their content.
    m_settings.setMessageDestination(std::nullopt);
    settingsWindow().hideWindow();
    helpWindow().hideWindow();
    feedbackWindow().hideWindow();
}

void SettingsSupportCoordinator::close()
{
    settingsWindow().close();
    helpWindow().close();
    feedbackWindow().close();
    // The didClose handlers make the same resets, but run only for a window that emits didClose;
    // repeating them here does not depend on that.
    m_settings.setMessageDestination(std::nullopt);
    m_settings.setDestination(std::nullopt);
    if (feedback.draft)
        feedback.draft->reset();
}

bool SettingsSupportCoordinator::mayCloseFeedback() const
{
    if (!feedback.draft)
        return true;
    // Comes before the question, so a draft being sent is never offered for discarding.
    if (feedback.draft->isSubmitting())
        return false;
    // The question is asked only when there is content, as || stops at an empty draft.
    // m_feedbackWindow is set by then, because this runs from the callback installed on that
    // window.
    return !feedback.draft->hasContent()
        || FeedbackDiscardQuestion::ask(m_feedbackWindow->window());
}

// Serves both session signals and the constructor, so it reads the whole state afresh: signed in
// sets the sender, and any other status clears it.
void SettingsSupportCoordinator::accountDidChange()
{
    if (!feedback.draft)
        return;
    const AccountSessionFlow &account = model.accountSession();
    if (account.status() == QuilloAccountStatus::signedIn)
        feedback.draft->setAccountEmail(account.email());
    else
        feedback.draft->clearAccount();
}

} // namespace Quillo
