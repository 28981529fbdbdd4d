/*
 * Checks an AppModel from construction to termination: which stored values it takes over, what
 * start sets going, how polling follows the permissions, and that everything stops at the end.
 * Time is a manual clock, so polls and notices run exactly when a test advances it, while work
 * from the event loop is awaited with settle or processEventsUntil. The fixture below counts
 * permission readings and change signals, which lets a test show that something did not happen.
 * Constructing, starting and terminating are separate steps, and several tests stop after the
 * first to see what it does alone.
 */
#include "App/AppModel.h"
#include "Fakes/AppModelFixture.h"

#include "Dictation/DictationSessionCoordinator.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeAccountClient.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeAudioCuePlayer.h"
#include "Fakes/FakeAudioInputDeviceManager.h"
#include "Fakes/FakeAuthTokenStore.h"
#include "Fakes/FakeHistoryStore.h"
#include "Fakes/FakeHotKeyMonitor.h"
#include "Fakes/FakeMicrophoneAccess.h"
#include "Fakes/FakePrivacySettingsOpener.h"
#include "Fakes/FakeRealtimeTranscriber.h"
#include "Fakes/FakeSpeechSessionLeaseManager.h"
#include "Fakes/FakeSystemAudioController.h"
#include "Fakes/FakeVocabularyStore.h"
#include "Fakes/InMemoryPreferenceDatabase.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/RunTask.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The signals are grouped by class, because an array holds one type of member pointer and that
// type names the class. makeModel connects each group to the object that emits it.
constexpr std::array allChangeSignals {
    &AppModel::permissionsChanged,
    &AppModel::settingsMessageChanged,
    &AppModel::preferencesChanged,
};
constexpr std::array accountChangeSignals {
    &AccountSessionFlow::statusChanged,
    &AccountSessionFlow::nameChanged,
    &AccountSessionFlow::emailChanged,
    &AccountSessionFlow::initialsChanged,
    &AccountSessionFlow::authenticationPendingChanged,
    &AccountSessionFlow::authenticationMethodChanged,
};
constexpr std::array deletionChangeSignals {
    &AccountDeletionFlow::errorChanged,
    &AccountDeletionFlow::inputResetRevisionChanged,
};
constexpr std::array noticeChangeSignals {
    &AudioNotices::audioDeviceNoticeChanged,
    &AudioNotices::microphoneSourceNoticeChanged,
};

constexpr std::array allDictationChangeSignals {
    &DictationState::phaseChanged,
    &DictationState::transcriptChanged,
    &DictationState::audioLevelChanged,
    &DictationState::activeTranslationTargetChanged,
    &DictationState::processingStepChanged,
    &DictationState::sessionKindChanged,
    &DictationState::askConsentPresentedChanged,
};

// Adds two counters to the shared fixture. They run on through all models of a test, so a test
// compares with an earlier reading or sets the counter to zero first.
class AppModelTest : public AppModelFixture
{
protected:
    // Counts every probe the model reads.
    void adjustServices(AppModel::Services &services) override
    {
        // Reads the same fakes and counts on the way. A refresh asks both probes, so it adds 2 to
        // probeReads.
        services.permissionAccess.accessibility = [this] {
            ++probeReads;
            return accessibility.isGranted();
        };
        services.permissionAccess.microphone = [this] {
            ++probeReads;
            return microphonePermission(microphone.authorization());
        };
    }

    // Hides the fixture's function of the same name and builds on it. The signals are connected
    // after construction, so what the constructor announces is not counted.
    std::unique_ptr<AppModel> makeModel()
    {
        auto model = AppModelFixture::makeModel();
        // Generic, because both the sender's class and the length of the array differ from call to
        // call.
        const auto count = [this](const auto *object, const auto &changeSignals) {
            for (const auto signal : changeSignals)
                QObject::connect(object, signal, [this] { ++announcements; });
        };
        count(model.get(), allChangeSignals);
        count(&model->dictationState(), allDictationChangeSignals);
        count(&model->accountSession(), accountChangeSignals);
        count(&model->accountDeletion(), deletionChangeSignals);
        count(&model->audioNotices(), noticeChangeSignals);
        return model;
    }

    int probeReads = 0;
    // Change signals of any kind, added up; a test can tell from it that something was announced,
    // not what.
    int announcements = 0;
};

TEST_F(AppModelTest, ConstructionTakesTheAccountAsSignedInOnlyForANonEmptyToken)
{
    struct Case
    {
        const char *label;
        std::optional<QString> token;
        // Outweighs a stored token: the last case has both and counts as signed out.
        std::optional<KeychainStoreError> failure;
        QuilloAccountStatus expected;
    };
    const Case cases[] {
        {"no token", std::nullopt, std::nullopt, QuilloAccountStatus::signedOut},
        {"empty token", u""_s, std::nullopt, QuilloAccountStatus::signedOut},
        {"token", u"t"_s, std::nullopt, QuilloAccountStatus::signedIn},
        {"read error", u"t"_s, KeychainStoreError::unexpectedStatus(-25308),
            QuilloAccountStatus::signedOut},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        keychain->token = testCase.token;
        keychain->failure = testCase.failure;
        const auto model = makeModel();
        EXPECT_EQ(model->accountSession().status(), testCase.expected);
        // The initials are the same placeholder in every case; even a stored token brings no name
        // at this point.
        EXPECT_EQ(model->accountSession().initials(), u"Q"_s);
    }
}

// The stored token is read off the main thread: a keyring that waits on its unlock prompt holds
// no window, and the account counts as being checked until it answers.
TEST_F(AppModelTest, ConstructionWaitsForTheKeyringOffTheMainThread)
{
    keychain->token = u"t"_s;
    // Has to come before the model is made, because constructing it starts the read that is to be
    // held up.
    keychain->hold();
    readsStoredAccount = false;
    const auto model = makeModel();

    // Neither signed in nor signed out while the keyring keeps silent; a guess would show the
    // wrong account state for a moment.
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::restoring);
    EXPECT_TRUE(model->accountSession().isVerifying());
    keychain->release();
    // The answer comes back to the main thread through the event loop, so the status changes only
    // while events are processed.
    EXPECT_TRUE(processEventsUntil(
        [&] { return model->accountSession().status() == QuilloAccountStatus::signedIn; }));
    EXPECT_FALSE(model->accountSession().isVerifying());
}

TEST_F(AppModelTest, ConstructionReadsTheSystemAudioBehaviourAndAskConsentStrictly)
{
    struct Case
    {
        const char *label;
        std::optional<PreferenceValue> stored;
        SystemAudioBehavior expected;
    };
    // Only the exact lower-case words count. A capital letter or a number is treated like a
    // missing value and gives mute.
    const Case cases[] {
        {"absent", std::nullopt, SystemAudioBehavior::mute},
        {"wrong case", PreferenceValue(u"Duck"_s), SystemAudioBehavior::mute},
        {"not text", PreferenceValue(qint64(1)), SystemAudioBehavior::mute},
        {"duck", PreferenceValue(u"duck"_s), SystemAudioBehavior::duck},
        {"unchanged", PreferenceValue(u"unchanged"_s), SystemAudioBehavior::unchanged},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // The preferences outlive a round, so the absent case has to remove the key and not merely
        // leave it unset.
        if (testCase.stored)
            ASSERT_TRUE(preferences.set(u"dictationSystemAudioBehavior", *testCase.stored));
        else
            ASSERT_TRUE(preferences.remove(u"dictationSystemAudioBehavior"));
        EXPECT_EQ(makeModel()->preferences().systemAudioBehavior, testCase.expected);
    }

    // Consent holds for version 1 alone. A stored 2 is refused too, so the check is for equality
    // and not for a minimum.
    for (const auto &[version, accepted] : {std::pair {1, true}, std::pair {2, false}}) {
        ASSERT_TRUE(preferences.set(u"askAnythingDataConsentVersion", qint64(version)));
        EXPECT_EQ(makeModel()->preferences().askConsentAccepted, accepted) << "version " << version;
    }
}

TEST_F(AppModelTest, ConstructionPublishesTheProbedPermissionsAndRunsNothing)
{
    accessibility.granted = false;
    microphone.current = MicrophoneAuthorization::notDetermined;
    const auto model = makeModel();

    EXPECT_FALSE(model->permissions().accessibilityGranted);
    // A microphone the user has not decided about is published as unknown, not as denied.
    EXPECT_EQ(model->permissions().microphone, MicrophonePermission::unknown);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_FALSE(hotKeys->isActive());
    // The monitor has not even been told to stay off; its first call belongs to a later step.
    EXPECT_TRUE(hotKeys->enabledCalls.empty());
    EXPECT_TRUE(inputDevices->calls.empty());
    // Only the stored microphone choice is handed over; nothing is prepared or started.
    EXPECT_EQ(capture->calls, std::vector {FakeAudioCapture::Call::updatePreferredInputDevice});
}

TEST_F(AppModelTest, ConstructionHandsOnlyAConnectedStoredMicrophoneToCapture)
{
    // The device list has to be read before a device in it can be selected.
    inputDevices->refresh();
    inputDevices->select(u"usb-mic"_s);
    auto model = makeModel();
    // The choice is stored as a text id, while capture takes the number the device has in the
    // current list.
    EXPECT_EQ(capture->preferredInputDeviceID(), 7u);

    // The same choice, its device unplugged since: capture follows the system default.
    inputDevices->systemDevices.clear();
    // Clearing the fake's devices is not enough: the manager knows about it only after a refresh.
    inputDevices->refresh();
    model = makeModel();
    EXPECT_EQ(capture->preferredInputDeviceID(), std::nullopt);
}

TEST_F(AppModelTest, StartRunsOnceAndPollsOnce)
{
    const auto model = makeModel();
    model->start();
    // A second start must change nothing; otherwise the receivers below would be 2 and every event
    // would be handled twice.
    model->start();
    settle();

    EXPECT_EQ(hotKeys->pressReceivers(), 1);
    EXPECT_EQ(leaseManager->unauthorizedReceivers(), 1);
    EXPECT_EQ(vocabularyStore->unauthorizedReceivers(), 1);
    EXPECT_EQ(std::count(inputDevices->calls.begin(), inputDevices->calls.end(),
                  FakeAudioInputDeviceManager::Call::startMonitoring),
        1);
    EXPECT_TRUE(hotKeys->isActive());
    EXPECT_TRUE(capture->isPrepared());

    // One refresh reads both probes; a second poll would double it.
    const int readsAfterStart = probeReads;
    // One millisecond short of the interval. The poll comes at 500 ms and adds 2, the next at 1000
    // ms makes it 4; with two polls running, the first step would already give 4.
    clock.advance(499ms);
    EXPECT_EQ(probeReads, readsAfterStart);
    clock.advance(1ms);
    EXPECT_EQ(probeReads, readsAfterStart + 2);
    clock.advance(500ms);
    EXPECT_EQ(probeReads, readsAfterStart + 4);
}

TEST_F(AppModelTest, UnchangedPermissionsAnnounceNothingWhilePolling)
{
    const auto model = makeModel();
    model->start();
    settle();
    const int readsAfterStart = probeReads;
    // Starting announces changes of its own, which do not belong to the polls.
    announcements = 0;

    for (int poll = 0; poll < 4; ++poll)
        clock.advance(500ms);

    // Four polls with two probes each. This shows that polling went on, so the silence checked
    // next is not just a stopped timer.
    EXPECT_EQ(probeReads, readsAfterStart + 8);
    EXPECT_EQ(announcements, 0);
}

TEST_F(AppModelTest, RevokedAccessibilityIsPublishedWithinOnePollAndStopsTheHotKeys)
{
    const auto model = makeModel();
    int accessibilityAnnouncements = 0;
    // Connected before start, so the count of 1 further down also shows that launching with an
    // unchanged permission announced nothing.
    QObject::connect(
        model.get(), &AppModel::permissionsChanged, [&] { ++accessibilityAnnouncements; });
    model->start();
    settle();
    ASSERT_TRUE(hotKeys->isActive());

    accessibility.granted = false;
    clock.advance(500ms);
    EXPECT_FALSE(model->permissions().accessibilityGranted);
    EXPECT_EQ(accessibilityAnnouncements, 1);
    // The hot keys follow the permission in both directions, without a restart of the model.
    EXPECT_FALSE(hotKeys->isActive());
    EXPECT_EQ(hotKeys->enabledCalls.back(), false);
    EXPECT_EQ(model->firstMissingRequirement(), SettingsDestination::accessibility);

    accessibility.granted = true;
    clock.advance(500ms);
    EXPECT_TRUE(model->permissions().accessibilityGranted);
    EXPECT_EQ(accessibilityAnnouncements, 2);
    EXPECT_TRUE(hotKeys->isActive());
}

// A desktop that left the launch's reading unanswered is asked again at every poll until it
// says granted; then the shortcuts come on and the poll asks no more.
TEST_F(AppModelTest, AccessibilityNotGrantedIsReadAgainAtEveryPollUntilTheDesktopAnswers)
{
    accessibility.granted = false;
    const auto model = makeModel();
    model->start();
    settle();
    ASSERT_FALSE(hotKeys->isActive());
    const int readingsAtStart = accessibility.readings;

    // Two polls, each asking once more because the answer so far is not granted.
    clock.advance(500ms);
    clock.advance(500ms);
    EXPECT_EQ(accessibility.readings, readingsAtStart + 2);
    EXPECT_FALSE(model->permissions().accessibilityGranted);

    // Changes what the desktop will answer, not the fake's granted flag, so the model can learn of
    // it only by asking.
    accessibility.desktopAnswer = true;
    clock.advance(500ms);
    EXPECT_TRUE(model->permissions().accessibilityGranted);
    EXPECT_TRUE(hotKeys->isActive());

    // The poll before this one made the third reading and was told granted. This one asks no more,
    // so the total stays at 3.
    clock.advance(500ms);
    EXPECT_EQ(accessibility.readings, readingsAtStart + 3);
}

TEST_F(AppModelTest, RefreshBeforeStartOnlyPublishes)
{
    accessibility.granted = false;
    const auto model = makeModel();
    // Changed after construction, so the refresh has something new to publish.
    accessibility.granted = true;

    model->refreshPermissions();

    EXPECT_TRUE(model->permissions().accessibilityGranted);
    // The permission is there, but the model has not been started: the hot keys are not switched
    // on and capture is not prepared.
    EXPECT_TRUE(hotKeys->enabledCalls.empty());
    EXPECT_FALSE(capture->isPrepared());
}

TEST_F(AppModelTest, AudioIsPrewarmedOnceAndOnlyWithTheMicrophoneGranted)
{
    // Collects the log, so that the test can tell a silent failure from a reported one.
    const auto sink = std::make_shared<CapturingLogSink>();
    const ScopedLogSink scopedSink(sink);
    microphone.current = MicrophoneAuthorization::denied;
    const auto model = makeModel();
    model->start();
    settle();
    EXPECT_FALSE(capture->isPrepared());

    // A failed pre-warm is silent and retried by the next poll.
    microphone.current = MicrophoneAuthorization::authorized;
    // Fails the next attempt alone; the one after it succeeds without further setup.
    capture->nextPrepareFailure = AudioCaptureError::unavailableInput();
    clock.advance(500ms);
    EXPECT_FALSE(capture->isPrepared());
    EXPECT_TRUE(sink->entries().isEmpty());

    // The first of these polls prepares the audio, the second finds it done. A second pre-warm
    // would show as another log entry.
    clock.advance(500ms);
    clock.advance(500ms);
    EXPECT_TRUE(capture->isPrepared());
    // The duration is 0 because the manual clock stands still while the audio is prepared.
    const QList<CapturingLogSink::Entry> expected {
        {LogLevel::info, LogCategory::performance, u"audio_prewarm duration_ms=0"_s}};
    EXPECT_EQ(sink->entries(), expected);
}

TEST_F(AppModelTest, DeviceMonitoringFailureShowsANoticeForFourSeconds)
{
    inputDevices->monitoringSucceeds = false;
    const auto model = makeModel();
    model->start();
    settle();

    const auto text = L10n::string(u"error.audio.device_monitoring_failed");
    // An unknown key would come back as itself, and the comparison below would then pass without
    // any real text.
    EXPECT_NE(text, u"error.audio.device_monitoring_failed"_s);
    EXPECT_EQ(model->audioNotices().audioDeviceNotice(), text);
    // Each entry tells whether the voice bar was asked to show: true with the notice, false once
    // it is gone.
    EXPECT_EQ(voiceBar, std::vector<bool> {true});
    // Start went on regardless.
    EXPECT_EQ(hotKeys->pressReceivers(), 1);
    EXPECT_TRUE(hotKeys->isActive());

    // At 3999 ms the notice still stands; the next millisecond completes the four seconds and also
    // hides the voice bar.
    clock.advance(3999ms);
    EXPECT_EQ(model->audioNotices().audioDeviceNotice(), text);
    clock.advance(1ms);
    EXPECT_EQ(model->audioNotices().audioDeviceNotice(), std::nullopt);
    EXPECT_EQ(voiceBar, (std::vector<bool> {true, false}));
}

TEST_F(AppModelTest, NothingRunsAfterTermination)
{
    // Failing on purpose leaves a notice with its timer running, so termination has something to
    // clear away.
    inputDevices->monitoringSucceeds = false;
    const auto model = makeModel();
    model->start();
    settle();
    ASSERT_TRUE(model->audioNotices().audioDeviceNotice());

    // The launch restore reads the Keychain on a worker thread and may or may not have been
    // applied by now; termination invalidates the lease once more either way.
    const int invalidationsBefore = leaseManager->invalidations;
    model->prepareForTermination();
    settle();
    EXPECT_EQ(model->audioNotices().audioDeviceNotice(), std::nullopt);
    // The connections for refused authorization are cut, so a late answer from either service
    // cannot reach the model.
    EXPECT_EQ(leaseManager->unauthorizedReceivers(), 0);
    EXPECT_EQ(vocabularyStore->unauthorizedReceivers(), 0);
    EXPECT_EQ(leaseManager->invalidations, invalidationsBefore + 1);
    EXPECT_FALSE(inputDevices->isMonitoring());
    EXPECT_FALSE(capture->isPrepared());
    EXPECT_FALSE(hotKeys->isActive());

    const int readsAtTermination = probeReads;
    const auto voiceBarAtTermination = voiceBar;
    // Termination announces the removal of the notice itself; what counts is what comes
    // afterwards.
    announcements = 0;
    // Ten seconds outlast both the 500 ms poll and the four seconds of a notice, so a timer still
    // alive would have fired.
    clock.advance(10s);
    // Called after the end on purpose: neither call may read a probe or set the model going again.
    model->refreshPermissions();
    model->start();
    settle();
    clock.advance(10s);

    EXPECT_EQ(probeReads, readsAtTermination);
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(voiceBar, voiceBarAtTermination);
    // Still the connection of the first start: the late start added none.
    EXPECT_EQ(hotKeys->pressReceivers(), 1);
    // No timer is left waiting, not just none that has fired so far.
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST_F(AppModelTest, TerminationOfAModelNeverStartedCompletes)
{
    const auto model = makeModel();
    // Has to cope with a model that has no polls, connections or prepared audio to undo.
    model->prepareForTermination();
    model->start();
    settle();

    EXPECT_EQ(hotKeys->enabledCalls, std::vector {false}) << "off at termination, never on";
    EXPECT_EQ(clock.pendingAlarms(), 0u);
}

TEST_F(AppModelTest, FirstMissingRequirementFollowsThePublishedValues)
{
    struct Case
    {
        const char *label;
        bool accessibility;
        MicrophoneAuthorization microphone;
        std::optional<QString> token;
        std::optional<SettingsDestination> expected;
    };
    // Each row withholds one requirement and meets the others. An undecided microphone counts as
    // missing just as a denied one does.
    const Case cases[] {
        {"no accessibility", false, MicrophoneAuthorization::authorized, u"t"_s,
            SettingsDestination::accessibility},
        {"microphone unknown", true, MicrophoneAuthorization::notDetermined, u"t"_s,
            SettingsDestination::microphone},
        {"microphone denied", true, MicrophoneAuthorization::denied, u"t"_s,
            SettingsDestination::microphone},
        {"signed out", true, MicrophoneAuthorization::authorized, std::nullopt,
            SettingsDestination::account},
        {"complete", true, MicrophoneAuthorization::authorized, u"t"_s, std::nullopt},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        accessibility.granted = testCase.accessibility;
        microphone.current = testCase.microphone;
        keychain->token = testCase.token;
        // The model is not started: the values published by its construction are enough for the
        // answer.
        EXPECT_EQ(makeModel()->firstMissingRequirement(), testCase.expected);
    }
}

TEST_F(AppModelTest, MicrophoneRequestAsksOnlyWhenUndecidedAndOpensSettingsWhenDenied)
{
    microphone.current = MicrophoneAuthorization::notDetermined;
    auto model = makeModel();
    runTask(model->requestMicrophoneAccess());
    // The system was asked once, and the granted state below was published without waiting for a
    // poll.
    EXPECT_EQ(microphone.requests, 1);
    EXPECT_EQ(model->permissions().microphone, MicrophonePermission::granted);
    EXPECT_TRUE(privacySettings->opened.isEmpty());

    // Granted: only a refresh.
    runTask(model->requestMicrophoneAccess());
    EXPECT_EQ(microphone.requests, 1);
    EXPECT_TRUE(privacySettings->opened.isEmpty());

    microphone.current = MicrophoneAuthorization::denied;
    // A new model, because the old one still holds the granted state it published before.
    model = makeModel();
    runTask(model->requestMicrophoneAccess());
    // The count stays at 1: after a denial the user is sent to the privacy settings and not asked
    // again.
    EXPECT_EQ(microphone.requests, 1);
    EXPECT_EQ(privacySettings->opened, QStringList {u"Privacy_Microphone"_s});
    EXPECT_EQ(model->permissions().microphone, MicrophonePermission::denied);
}

} // namespace
