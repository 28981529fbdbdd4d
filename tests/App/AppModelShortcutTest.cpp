/*
 * Drives an AppModel with shortcut events from a fake monitor and checks what the recording
 * sessions, the shortcut gesture and the status menu make of them. SetUp launches a signed-in
 * model; a test then emits events, or uses runSession to put a session straight into a phase, and
 * reads the outcome from the coordinator, the dictation state and the menu rows. What must hold at
 * launch is changed through restart, which builds a new model on fresh defaults. Device lists and
 * session starts arrive through the event loop, so tests process events before they look at such
 * results.
 */
#include "App/AppModel.h"

#include "Dictation/RecordingStartupContext.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/RunTask.h"
#include "Support/Sleep.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

class AppModelShortcutTest : public AppModelFixture
{
protected:
    // A started, signed-in model ready to record; its shortcut events come through the fake
    // monitor as the worker would deliver them.
    void SetUp() override { restart(); }

    // A fresh started model, after `situation` changed the default fakes, once its launch
    // restore is over: signed in when a token is stored, else signed out.
    void restart(const std::function<void()> &situation = {})
    {
        // The first call, from SetUp, finds no model. A later one ends the old model before the
        // fixture is set up again, so that the old one does not keep working beside the new one.
        if (model)
            model->prepareForTermination();
        AppModelFixture::SetUp();
        keychain->token = u"stored-token"_s;
        // Runs after the defaults and before makeModel, so it can undo the token just stored and
        // is already in force when the model is constructed.
        if (situation)
            situation();
        model = makeModel();
        // Connected before the model starts, so a request for settings made during launch is
        // recorded too. The model is also the context object, which ends the connection with it.
        QObject::connect(model.get(), &AppModel::settingsRequested, model.get(),
            [this](std::optional<SettingsDestination> destination) {
                openedSettings.push_back(destination);
            });
        // Read again here because the situation may have reset the token.
        if (keychain->token)
            startSignedIn(*model);
        else
            startSignedOut(*model);
    }

    // `at` is the time of the event in seconds. A hold is the difference to the time given to
    // release: press at 10 and release at 11 is one second.
    void press(ShortcutAction action, double at = 10)
    {
        Q_EMIT hotKeys->shortcutPressed(action, at);
    }
    void release(ShortcutAction action, double at) { Q_EMIT hotKeys->shortcutReleased(action, at); }
    // The provisional press, once the device list it asks for has come.
    void beginProvisional()
    {
        Q_EMIT hotKeys->provisionalShortcutBegan(1.0);
        processPendingEvents();
    }

    // The session of `action` in `phase`, as the coordinator and the published phase show it;
    // the routing and the menu rows go by these alone.
    QUuid runSession(DictationPhase phase, ShortcutAction action = ShortcutAction::dictation)
    {
        TextProcessingConfiguration configuration;
        configuration.translationEnabled = action == ShortcutAction::translation;
        // The result is dereferenced unchecked, so call this only while a new session can begin.
        // The session begins before its phase is set, so code that reacts to the phase already
        // finds it.
        const auto id = *sessions->begin(configuration, action);
        setPhase(std::move(phase));
        return id;
    }

    std::unique_ptr<AppModel> model;
    // Appended to by every model a test makes; restart does not clear it.
    std::vector<std::optional<SettingsDestination>> openedSettings;
};

namespace {

TEST_F(AppModelShortcutTest, StartConnectsTheMonitorOnceAndForwardsItsEvents)
{
    // restart has started the model already. If this second start connected again, one key press
    // would be handled twice.
    model->start();
    EXPECT_EQ(hotKeys->pressReceivers(), 1);

    beginProvisional();
    ASSERT_NE(recordingStartup(), nullptr);
    // The startup belongs to no session until a real press claims it.
    EXPECT_FALSE(recordingStartup()->sessionID.has_value());
    EXPECT_TRUE(dictation->hasProvisionalRecordingStartup());

    Q_EMIT hotKeys->provisionalShortcutCancelled();
    EXPECT_EQ(recordingStartup(), nullptr);

    runSession(DictationPhase::listening());
    // Cancelling has to clear both the published phase and the coordinator's session.
    Q_EMIT hotKeys->cancelPressed();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_FALSE(sessions->snapshot());
}

TEST_F(AppModelShortcutTest, AProvisionalRecordingStartsOnlyWhenADictationCouldStart)
{
    // Each situation takes away one condition and leaves the others at their defaults, so a
    // failure points to the condition in its label.
    const std::vector<std::pair<const char *, std::function<void()>>> refusals = {
        {"signed out", [this] { keychain->token.reset(); }},
        {"no accessibility", [this] { accessibility.granted = false; }},
        {"microphone denied", [this] { microphone.current = MicrophoneAuthorization::denied; }},
        {"no usable input", [this] { inputDevices->systemDevices.clear(); }},
    };
    for (const auto &[label, situation] : refusals) {
        SCOPED_TRACE(label);
        restart(situation);
        beginProvisional();
        EXPECT_EQ(recordingStartup(), nullptr);
    }

    // Restarted without a situation, so every condition above is met again and the running session
    // alone is the reason to refuse.
    restart();
    runSession(DictationPhase::listening());
    beginProvisional();
    EXPECT_FALSE(dictation->hasProvisionalRecordingStartup());
}

TEST_F(AppModelShortcutTest, APressWhileTheProvisionalPressAsksForTheDevicesTakesItsRecording)
{
    // Both come before the device list: the press returns before anything was recorded.
    Q_EMIT hotKeys->provisionalShortcutBegan(1.0);
    // Queued before the press, so the session it starts finds a lease to take.
    leaseManager->scriptedLeases.push_back(lease());
    press(ShortcutAction::dictation);
    EXPECT_EQ(recordingStartup(), nullptr);
    // Counts the capture starts so far. It is needed twice: 0 before the device list has come, 1
    // once the session is listening.
    const auto starts = [&] {
        return std::count(
            capture->calls.cbegin(), capture->calls.cend(), FakeAudioCapture::Call::start);
    };
    EXPECT_EQ(starts(), 0);

    ASSERT_TRUE(processEventsUntil(
        [&] { return dictation->state().phase().kind() == DictationPhase::Kind::listening; }));
    ASSERT_NE(recordingStartup(), nullptr);
    // The startup now carries the session's id: the press took over the provisional recording and
    // made no second one.
    EXPECT_EQ(recordingStartup()->sessionID, sessions->snapshot()->id);
    // One recording, started once, for the session.
    EXPECT_EQ(clients.made.size(), 1u);
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(capture->isRunning());

    // A provisional press cancelled before the list came records nothing.
    dictation->cancel();
    processPendingEvents();
    Q_EMIT hotKeys->provisionalShortcutBegan(1.0);
    Q_EMIT hotKeys->provisionalShortcutCancelled();
    processPendingEvents();
    EXPECT_EQ(recordingStartup(), nullptr);
    EXPECT_FALSE(capture->isRunning());
    // Still the one client of the first recording, so the cancelled press made none.
    EXPECT_EQ(clients.made.size(), 1u);
}

TEST_F(AppModelShortcutTest, IgnoredEventsChangeNothing)
{
    // A situation may swap the action that will be pressed, as the first does, or leave it and
    // change the model, as the other two do.
    const std::vector<std::pair<const char *, std::function<void(ShortcutAction &)>>> situations = {
        {"Ask while Ask is off",
            [](ShortcutAction &action) { action = ShortcutAction::askAnything; }},
        {"recording a shortcut", [this](ShortcutAction &) { model->setShortcutRecording(true); }},
        {"Ask consent shown", [this](ShortcutAction &) { presentAskConsent(); }},
    };
    for (const auto &[label, situation] : situations) {
        SCOPED_TRACE(label);
        // Signed out on purpose: a press that got through would ask for the account settings, so
        // an empty openedSettings shows that it was ignored.
        restart([this] { keychain->token.reset(); });
        ShortcutAction action = ShortcutAction::dictation;
        situation(action);
        press(action);
        release(action, 11);
        EXPECT_TRUE(openedSettings.empty());
        EXPECT_FALSE(dictation->shortcutGesture().pressStartedAt.has_value());
    }
}

TEST_F(AppModelShortcutTest, APressTogglesTheRunningSessionWhateverItsAction)
{
    // Connecting: the press cancels the start.
    holdPress();
    runSession(DictationPhase::connecting());
    // The session is a dictation and the press is for translation, yet it acts on the running
    // session instead of starting another.
    press(ShortcutAction::translation);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_FALSE(sessions->snapshot());
    EXPECT_FALSE(dictation->shortcutGesture().pressStartedAt.has_value());

    // Finishing: only the recorded press goes. The press after the cancel starts a session of
    // its own, taken to finishing here.
    holdPress();
    // Stops the test here if no session began, because the next line dereferences the snapshot.
    ASSERT_TRUE(sessions->snapshot());
    const QUuid id = sessions->snapshot()->id;
    setPhase(DictationPhase::finishing());
    press(ShortcutAction::dictation);
    // Finishing is past the point where a press cancels: phase and session id both stay as they
    // were.
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::finishing());
    EXPECT_EQ(sessions->snapshot()->id, id);
    EXPECT_FALSE(dictation->shortcutGesture().pressStartedAt.has_value());
}

TEST_F(AppModelShortcutTest, APressWhileNothingRunsStartsASessionFromAnyRestingPhase)
{
    restart([this] { keychain->token.reset(); });

    for (const auto &phase :
        {DictationPhase::idle(), DictationPhase::inserted(), DictationPhase::failed(u"x"_s)}) {
        SCOPED_TRACE(phase.kind() == DictationPhase::Kind::idle ? "idle" : "resting");
        // Without this the second round would compare two entries with the single one expected.
        openedSettings.clear();
        setPhase(phase);
        press(ShortcutAction::dictation, 42);
        // Signed out, the start sends the user to sign in.
        EXPECT_EQ(openedSettings,
            std::vector<std::optional<SettingsDestination>> {SettingsDestination::account});
        // 42 differs from the helper's default of 10, so the time must have come from this very
        // event.
        EXPECT_EQ(dictation->shortcutGesture().pressStartedAt, 42);
        EXPECT_FALSE(dictation->finishesWhenListening());
    }
}

TEST_F(AppModelShortcutTest, AHeldReleaseWhileConnectingFinishesOnceListening)
{
    struct Case
    {
        const char *label;
        bool pressAndHold;
        // Seconds between press and release.
        double heldFor;
        // Whether the release leaves the session set to finish as soon as it is listening.
        bool armed;
    };
    // The limit of half a second is inclusive: 0.5 arms and 0.3 does not. The times are exact at
    // the limit, since 10 + 0.5 = 10.5 has no rounding in a double. With press-and-hold off, even
    // 2 seconds arm nothing.
    const Case cases[] = {
        {"held long enough", true, 0.6, true},
        {"exactly half a second", true, 0.5, true},
        {"a tap", true, 0.3, false},
        {"press-and-hold off", false, 2.0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        restart([this, &c] {
            ASSERT_TRUE(preferences.set(u"dictationPressAndHoldEnabled", c.pressAndHold));
        });
        // The press has to come before the session is connecting; pressed afterwards, it would
        // cancel the start.
        press(ShortcutAction::dictation, 10);
        runSession(DictationPhase::connecting());
        release(ShortcutAction::dictation, 10 + c.heldFor);
        EXPECT_EQ(dictation->finishesWhenListening(), c.armed);
        // Every release ends the recorded press, whether it armed the finish or not.
        EXPECT_FALSE(dictation->shortcutGesture().pressStartedAt.has_value());
    }
}

using Row = StatusMenuRecordingItem;

TEST_F(AppModelShortcutTest, StatusMenuRowsFollowTheSession)
{
    const auto start
        = [](ShortcutAction action) { return std::optional(StatusMenuAction::start(action)); };

    // With nothing running, both rows offer a start. Rows hold text keys, not translated text, and
    // the list comparison also fixes their order.
    EXPECT_EQ(dictation->statusMenuState().items,
        (QList<Row> {{u"menu.status.start_dictation"_s, ShortcutAction::dictation,
                         start(ShortcutAction::dictation)},
            {u"menu.status.start_translation"_s, ShortcutAction::translation,
                start(ShortcutAction::translation)}}));

    // The running kind's row turns into its finish action, bound to this session's id; the other
    // row stays in place without an action.
    const auto translation = runSession(DictationPhase::listening(), ShortcutAction::translation);
    EXPECT_EQ(dictation->statusMenuState().items,
        (QList<Row> {{u"menu.status.start_dictation"_s, ShortcutAction::dictation, std::nullopt},
            {u"menu.status.finish_translation"_s, ShortcutAction::translation,
                StatusMenuAction::finish(translation)}}));

    setPhase(DictationPhase::connecting());
    EXPECT_EQ(dictation->statusMenuState().items[1],
        (Row {u"menu.status.cancel_start"_s, ShortcutAction::translation,
            StatusMenuAction::cancel(translation)}));

    setPhase(DictationPhase::finishing());
    EXPECT_EQ(dictation->statusMenuState().items[1],
        (Row {u"menu.status.processing"_s, ShortcutAction::translation, std::nullopt}));
    // Clears the dictation and the coordinator's session, so that runSession can begin the next
    // one.
    dictation->cancel();
    sessions->end();

    // An Ask session has no start row of its own here and takes the first row.
    const auto ask = runSession(DictationPhase::listening(), ShortcutAction::askAnything);
    EXPECT_EQ(dictation->statusMenuState().items[0],
        (Row {u"ask.menu.finish"_s, ShortcutAction::askAnything, StatusMenuAction::finish(ask)}));
}

TEST_F(AppModelShortcutTest, StatusMenuRowsAreDisabledWhileNothingMayAct)
{
    // Only a provisional recording: the session row waits, nothing can be clicked.
    beginProvisional();
    // Without the provisional recording, the rows below would be the ordinary idle ones.
    ASSERT_TRUE(dictation->hasProvisionalRecordingStartup());
    EXPECT_EQ(dictation->statusMenuState().items,
        (QList<Row> {{u"menu.status.processing"_s, ShortcutAction::dictation, std::nullopt},
            {u"menu.status.start_translation"_s, ShortcutAction::translation, std::nullopt}}));
    dictation->cancel();

    // Idle, but settings may not change: the start rows show, disabled.
    presentAskConsent();
    for (const auto &row : dictation->statusMenuState().items)
        EXPECT_EQ(row.action, std::nullopt);
}

TEST_F(AppModelShortcutTest, AStatusMenuClickActsOnlyWhenTheFreshRowsStillOfferIt)
{
    const auto id = runSession(DictationPhase::connecting());
    // Kept the way an open menu keeps it while the session moves on.
    const auto offered = dictation->statusMenuState().items[0].action;
    // Also guards the dereferences below: a row without an action fails here.
    ASSERT_EQ(offered, StatusMenuAction::cancel(id));

    // The session reached listening meanwhile: the old cancel matches nothing.
    setPhase(DictationPhase::listening());
    model->performStatusMenuAction(*offered);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());

    // Another session's cancel matches nothing either.
    setPhase(DictationPhase::connecting());
    // Kind and phase fit the row on offer; the id alone differs.
    model->performStatusMenuAction(StatusMenuAction::cancel(QUuid::createUuid()));
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());

    // The same stored action works once the session is connecting again: a click is judged by the
    // rows of that moment, not by its age.
    model->performStatusMenuAction(*offered);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_FALSE(sessions->snapshot());
}

} // namespace

} // namespace Quillo
