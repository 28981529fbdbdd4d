/*
 * Takes dictation sessions through AppModel on a hand-driven clock and checks what each way of
 * ending them leaves behind. Audio goes from the capture thread into the archive at once, and
 * through the main thread's event loop to the speech client and the level display. A session may
 * begin as a provisional recording, then connects while it waits for its speech key, listens and
 * finishes. An end has to stop the capture, close the client, release the startup context and
 * bring the output volume back. Work is queued, so pending events must be processed before the
 * results are checked.
 */
#include "App/AppModel.h"

#include "Dictation/RecordingStartupContext.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeRealtimeTranscriber.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

// The ends of a session through the model: cancel, failure and its timed return to idle, the
// level shown while listening, and what a change of the input device does to it.
class AppModelRecordingTest : public AppModelFixture
{
protected:
    // Keychain and preferences are filled before the model is made. The "duck" setting is why
    // later tests see the volume at 0.2 during a session and expect 0.8 after it.
    void SetUp() override
    {
        AppModelFixture::SetUp();
        keychain->token = u"stored-token"_s;
        ASSERT_TRUE(preferences.set(u"dictationSystemAudioBehavior", QString(u"duck"_s)));
        model = makeModel();
    }

    // Starts a provisional recording: capture and client exist, but no session has claimed them
    // and the phase stays idle. Callers that check for its release drop the returned pointer, so
    // they hold no reference of their own.
    std::shared_ptr<RecordingStartupContext> prepare()
    {
        auto startup = prepareRecordingStartup(*model);
        processPendingEvents();
        return startup;
    }
    void cancel()
    {
        dictation->cancel();
        processPendingEvents();
    }
    // With a key, the failure is translated again when the interface language changes; without
    // one, the message stays as given.
    void fail(const QString &message, std::optional<QString> key = {})
    {
        dictation->fail(message, std::move(key));
        processPendingEvents();
    }
    const std::shared_ptr<RecordingStartupContext> &startup() const { return recordingStartup(); }
    // A session in `phase`; one that is connecting waits for its speech key.
    QUuid runSession(DictationPhase::Kind phase)
    {
        const QUuid id = driveSession(*model, phase);
        // Forgets the voice bar changes made on the way to the phase, so a test sees only those
        // caused by the step it checks.
        voiceBar.clear();
        return id;
    }
    // The connecting session's start task stopped waiting for its key.
    bool startTaskCancelled() const { return !leaseManager->lease.isWaiting(); }

    std::unique_ptr<AppModel> model;
};

namespace {

TEST_F(AppModelRecordingTest, ChunksReachClientAndArchiveButTheLevelMovesOnlyWhileListening)
{
    struct Case
    {
        const char *label;
        // False leaves the recording provisional; true lets a session claim it and brings it to
        // the phase below.
        bool claimed;
        DictationPhase phase;
        // The recording is released while the phase is still listening. Chunks keep arriving, but
        // the level must no longer move.
        bool released;
        bool levelShown;
    };
    const Case cases[] = {
        {"provisional", false, DictationPhase::idle(), false, false},
        {"connecting", true, DictationPhase::connecting(), false, false},
        {"listening", true, DictationPhase::listening(), false, true},
        {"released while listening", true, DictationPhase::listening(), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The old session and model go first, then the lists of clients and archives are emptied
        // so that index 0 means this pass's objects. The new capture must be in place before
        // makeModel.
        sessions->end();
        model.reset();
        clients.made.clear();
        archives.made.clear();
        capture = std::make_shared<FakeAudioCapture>();
        model = makeModel();
        if (c.claimed) {
            runSession(c.phase.kind());
        } else {
            prepare();
            processPendingEvents();
        }
        if (c.released)
            dictation->recording().release();
        ASSERT_TRUE(capture->isRunning());

        const AudioChunk chunk {QByteArray(640, 'a'), 0.6};
        // Delivered from a real second thread, as the capture would do it. Joining before the
        // checks keeps the test from reading the archive while it is being written.
        std::thread captureThread([&] { capture->deliver(chunk); });
        captureThread.join();
        // Held while the history has not decided, written to the file once it keeps it.
        EXPECT_EQ(archives.made[0]->heldAudio() + archives.made[0]->writtenAudio(), chunk.pcm);
        // The archive already has the chunk at this point; the client and the level get it through
        // the main thread's events.
        processPendingEvents();

        EXPECT_EQ(clients.made[0]->acceptedAudio, std::vector {chunk.pcm});
        // The chunk carries level 0.6, and only the plain listening case shows it. The other three
        // stay at 0.0 although their client accepted the same audio.
        EXPECT_DOUBLE_EQ(model->dictationState().audioLevel(), c.levelShown ? 0.6 : 0.0);
    }
}

// While the voice bar's frames tick, a chunk waits for the next frame rather than waking the main
// thread itself; a finish between two frames still hands the client every chunk first.
TEST_F(AppModelRecordingTest, WhileFramesTickChunksComeWithTheNextFrameAndAllBeforeTheFinish)
{
    runSession(DictationPhase::Kind::listening);
    clock.advance(1s);
    int frames = 0;
    // Plays the part of the voice bar's frames and counts them, so the test can tell a delivery
    // made by a frame from one made by the finish.
    const auto frameAlarm = clock.wakeEvery(33ms, [&] { ++frames; });
    const auto deliverFromTheCaptureThread = [&](const AudioChunk &chunk) {
        std::thread captureThread([&] { capture->deliver(chunk); });
        captureThread.join();
    };
    FakeRealtimeTranscriber &client = *clients.made[0];

    const AudioChunk first {QByteArray(640, 'a'), 0.6};
    deliverFromTheCaptureThread(first);
    processPendingEvents();
    EXPECT_TRUE(client.acceptedAudio.empty()) << "the chunk woke the main thread on its own";
    EXPECT_DOUBLE_EQ(model->dictationState().audioLevel(), 0.0);
    // One step of 33 ms fires exactly one frame, and that frame brings both the audio and the
    // level of 0.6.
    clock.advance(33ms);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(client.acceptedAudio, std::vector {first.pcm});
    EXPECT_DOUBLE_EQ(model->dictationState().audioLevel(), 0.6);

    const AudioChunk last {QByteArray(640, 'b'), 0.3};
    deliverFromTheCaptureThread(last);
    // The clock does not move between the last chunk and the finish, so no frame can deliver it.
    // The finish has to hand over the waiting chunk itself, which the unchanged frame count below
    // confirms.
    model->finishDictation();
    processPendingEvents();
    EXPECT_EQ(client.acceptedAudio, (std::vector {first.pcm, last.pcm}));
    // Guards the access to the second last call. The order matters: audio appended after the
    // finish would come too late for the transcript.
    ASSERT_GE(client.calls.size(), 2u);
    EXPECT_EQ(client.calls.back(), FakeRealtimeTranscriber::Call::finish);
    EXPECT_EQ(client.calls.end()[-2], FakeRealtimeTranscriber::Call::append);
    EXPECT_EQ(frames, 1);
}

TEST_F(AppModelRecordingTest, CancelEndsWhatIsRunningAndReturnsToIdle)
{
    // A connecting session has the most to undo: the start task waits for its key while capture,
    // client, archive and lowered volume are already in place.
    runSession(DictationPhase::Kind::connecting);
    ASSERT_TRUE(capture->isRunning());

    cancel();
    processPendingEvents();

    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_TRUE(startTaskCancelled());
    EXPECT_EQ(startup(), nullptr);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
    EXPECT_TRUE(clients.made[0]->isClosed());
    // A cancelled recording is not kept, so its archive ends disabled.
    EXPECT_EQ(archives.made[0]->state(), FakeRecordingArchive::State::disabled);
    // Exactly one request to hide the bar, even though pending events were processed twice.
    EXPECT_EQ(voiceBar, std::vector {false});
}

// Covers the gap in which the press has returned but the stream is not running yet. Each end must
// withdraw the pending start, or the microphone could open for a session that no longer exists.
TEST_F(AppModelRecordingTest, AnEndBeforeTheStreamRunsLeavesNoStreamAndTheOutputAsItWas)
{
    struct Case
    {
        const char *label;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"cancel", [this] { cancel(); }},
        {"second press",
            [this] {
                dictation->handleShortcutPressed(ShortcutAction::dictation, 13);
                processPendingEvents();
            }},
        {"failure", [this] { fail(u"Stopped"_s); }},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        // The fake keeps the start pending until it is released. The lease on the next line
        // supplies the speech key, so the stream is the only thing being waited for.
        capture->holdsStarts = true;
        leaseManager->scriptedLeases.push_back(lease());
        // The start returns while the sound server is still starting the stream.
        model->startDictation(ShortcutAction::dictation);
        ASSERT_TRUE(processEventsUntil([&] { return capture->isStarting(); }));
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
        // The output is lowered before the stream runs, so an end in this gap has a volume to
        // restore.
        EXPECT_FLOAT_EQ(systemAudio->volume, 0.2f);

        item.end();
        processPendingEvents();
        EXPECT_FALSE(capture->isStarting());
        EXPECT_FALSE(capture->isRunning());
        EXPECT_FALSE(capture->hasHandler());
        // False means that no held start is left which could still complete.
        EXPECT_FALSE(capture->releaseHeldStart());
        EXPECT_EQ(startup(), nullptr);
        EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
        EXPECT_FALSE(systemAudio->hasRestoreAction());
        EXPECT_EQ(systemAudio->calls.back(), FakeSystemAudioController::Call::restore);
        // Longer than the 2.8 seconds a failure is shown, so the failure case is back at idle too;
        // the other two get there without the wait.
        clock.advance(3s);
        processPendingEvents();
        ASSERT_EQ(model->dictationState().phase(), DictationPhase::idle());
    }
}

// Ends the session through each entry point in turn while its start is suspended on the speech
// key, then starts another one to show that nothing of the first blocks it.
TEST_F(AppModelRecordingTest, AnEndOfTheSessionEndsTheStartsWaitForItsSpeechKey)
{
    struct Case
    {
        const char *label;
        std::function<void()> end;
        DictationPhase::Kind phaseAfter;
        // The end also signs the user out: the next press needs the account back.
        bool signsOut;
    };
    const Case cases[] = {
        {"cancel", [this] { model->cancelDictation(); }, DictationPhase::Kind::idle, false},
        {"Escape", [this] { Q_EMIT hotKeys->cancelPressed(); }, DictationPhase::Kind::idle, false},
        {"second press", [this] { Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 11); },
            DictationPhase::Kind::idle, false},
        {"status menu",
            [this] {
                // The action names the session it cancels. The id is read when the lambda runs,
                // after runSession has created that session.
                model->performStatusMenuAction(StatusMenuAction::cancel(sessions->snapshot()->id));
            },
            DictationPhase::Kind::idle, false},
        {"speech client failure",
            [this] { clients.made.back()->fail(SonioxClientError::audioBufferExceeded()); },
            DictationPhase::Kind::failed, false},
        {"refused account token elsewhere", [this] { Q_EMIT vocabularyStore->unauthorized(); },
            DictationPhase::Kind::idle, true},
        {"refused speech key", [this] { Q_EMIT leaseManager->unauthorized(); },
            DictationPhase::Kind::idle, true},
    };
    // The two refusal cases need a signed-in account, as they expect it to become expired.
    startSignedIn(*model);
    // Raised before each follow-up press, giving 21 in the first pass and 27 in the seventh.
    double pressedAt = 20;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.label);
        runSession(DictationPhase::Kind::connecting);
        ASSERT_TRUE(leaseManager->lease.isWaiting());
        // Held by the start's frame as long as it runs.
        const std::weak_ptr<RecordingStartupContext> startupOfTheStart = startup();

        item.end();
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase().kind(), item.phaseAfter);
        EXPECT_FALSE(leaseManager->lease.isWaiting());
        // Only a weak pointer is kept above, so expiry shows that the suspended start is really
        // gone and not merely told to stop.
        EXPECT_TRUE(startupOfTheStart.expired());
        EXPECT_FALSE(dictation->hasRunningTasks());
        // The list of clients grows over the passes here, so the current one is the last and not
        // the first.
        EXPECT_TRUE(clients.made.back()->isClosed());

        if (item.signsOut) {
            EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
            signInAgain(*model, u"fresh-token"_s, u"Ada"_s);
        }
        // This time a key is ready and the press must reach listening. After the speech client
        // failure it does so straight from the failed phase, as the clock has not moved.
        leaseManager->scriptedLeases.push_back(lease());
        Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, ++pressedAt);
        ASSERT_TRUE(processEventsUntil([&] {
            return model->dictationState().phase().kind() == DictationPhase::Kind::listening;
        }));
        // Ends the follow-up session so that the next case can drive its own.
        model->cancelDictation();
        processPendingEvents();
    }
}

// The start has already returned when the stream fails, so the error cannot come back to the
// caller; it has to reach the session later and end it.
TEST_F(AppModelRecordingTest, AStreamThatFailsAfterThePressReturnedFailsTheSession)
{
    capture->holdsStarts = true;
    // Stays unseen while the start is held and takes effect when it is released.
    capture->nextStartFailure = AudioEngineError {16, u"Device or resource busy"_s};
    leaseManager->scriptedLeases.push_back(lease());
    model->startDictation(ShortcutAction::dictation);
    ASSERT_TRUE(processEventsUntil([&] { return capture->isStarting(); }));
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());

    ASSERT_TRUE(capture->releaseHeldStart());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::failed; }));
    // The audio engine's own text becomes the failure message unchanged.
    EXPECT_EQ(
        model->dictationState().phase(), DictationPhase::failed(u"Device or resource busy"_s));
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
    EXPECT_FALSE(systemAudio->hasRestoreAction());
}

TEST_F(AppModelRecordingTest, CancelOfAProvisionalRecordingOrOfNothingLeavesThePhase)
{
    prepare();
    processPendingEvents();
    // A provisional recording has shown no voice bar, so its cancel releases everything without
    // any request to hide one.
    cancel();
    processPendingEvents();
    EXPECT_EQ(startup(), nullptr);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_TRUE(clients.made[0]->isClosed());
    EXPECT_TRUE(voiceBar.empty());

    // Idle without a start task: nothing to cancel.
    setPhase(DictationPhase::inserted());
    cancel();
    // A cancel that always set idle would wipe out the phase left by a session that has already
    // ended.
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
    EXPECT_TRUE(voiceBar.empty());
}

TEST_F(AppModelRecordingTest, CancelLeavesASessionWhoseResultIsBeingDelivered)
{
    const auto id = runSession(DictationPhase::Kind::finishing);
    // After the commit the result is on its way, so a cancel comes too late: phase, session and
    // open client must all stay as they are.
    ASSERT_EQ(sessions->commit(id, {}), std::nullopt);

    cancel();
    processPendingEvents();

    EXPECT_EQ(model->dictationState().phase(), DictationPhase::finishing());
    EXPECT_EQ(sessions->snapshot()->id, id);
    EXPECT_FALSE(clients.made[0]->isClosed());
}

TEST_F(AppModelRecordingTest, AFailureShowsFor2point8SecondsThenReturnsToIdle)
{
    runSession(DictationPhase::Kind::listening);

    fail(u"It broke"_s, u"error.audio.no_input"_s);
    processPendingEvents();

    // The given text is shown first, even though a key came with it.
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(u"It broke"_s));
    EXPECT_EQ(voiceBar, std::vector {true});
    // The return to idle is still pending here, yet it does not count as a running task. The
    // session itself is already gone; only the phase keeps showing the failure.
    EXPECT_FALSE(dictation->hasRunningTasks());
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FLOAT_EQ(systemAudio->volume, 0.8f);
    EXPECT_TRUE(clients.made[0]->isClosed());
    // The failure keeps its key: a language change shows it in the new language.
    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->dictationState().phase(),
        DictationPhase::failed(L10n::string(u"error.audio.no_input")));
    // Back in English the text comes from the key, so "It broke" does not return.
    model->setInterfaceLanguage(InterfaceLanguage::english);
    const DictationPhase shown = DictationPhase::failed(L10n::string(u"error.audio.no_input"));
    EXPECT_EQ(model->dictationState().phase(), shown);

    // The clock has stood still since the failure: 2799 ms is one short of the limit, and the next
    // millisecond brings idle and hides the bar.
    clock.advance(2799ms);
    EXPECT_EQ(model->dictationState().phase(), shown);
    clock.advance(1ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_EQ(voiceBar, (std::vector {true, false}));
}

TEST_F(AppModelRecordingTest, AFailureStaysWhenANewSessionStartsBeforeTheReset)
{
    runSession(DictationPhase::Kind::listening);
    fail(u"It broke"_s);
    processPendingEvents();
    // Begins the session without touching the phase, so whatever happens to the phase afterwards
    // comes from the timer.
    ASSERT_TRUE(sessions->begin({}, ShortcutAction::dictation));

    // Passes the 2.8 seconds. The timer must notice the new session and leave the phase alone, or
    // it would reset a phase that is no longer its own.
    clock.advance(3s);

    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(u"It broke"_s));
}

TEST_F(AppModelRecordingTest, RouteChangesMoveTheCaptureOrReportWhyNot)
{
    // What is going on when the route changes; it decides whether a lost input ends a session,
    // drops a recording or is just reported.
    enum class Setup { idle, provisional, connecting, listening };
    struct Case
    {
        const char *label;
        Setup setup;
        // False removes the system default input after the setup, leaving the capture nothing to
        // fall back on.
        bool hasDefaultInput;
        AudioInputRouteChange change;
        DictationPhase::Kind phaseAfter;
        bool running;
        // Message key and whether it shows as a voice-bar notice; none: no settings message.
        std::optional<QString> messageKey;
        bool notice;
    };
    // The first two cases differ in what remains: with device 1 left the session goes on listening
    // and shows a notice, with no device left it fails. A provisional recording is dropped without
    // a message, since the user has not been shown a session yet.
    const Case cases[] = {
        {"selected removed while listening", Setup::listening, true,
            AudioInputRouteChange::selectedDeviceRemoved(u"USB Mic"_s, 1),
            DictationPhase::Kind::listening, true, u"audio.notice.selected_device_removed"_s, true},
        {"only microphone removed while listening", Setup::listening, false,
            AudioInputRouteChange::selectedDeviceRemoved(u"USB Mic"_s, std::nullopt),
            DictationPhase::Kind::failed, false, u"error.audio.device_change_resume_failed"_s,
            false},
        {"no input left while connecting", Setup::connecting, false,
            AudioInputRouteChange::systemDefaultChanged(std::nullopt), DictationPhase::Kind::failed,
            false, u"error.audio.device_change_resume_failed"_s, false},
        {"no input left while idle", Setup::idle, false,
            AudioInputRouteChange::systemDefaultChanged(std::nullopt), DictationPhase::Kind::idle,
            false, u"error.audio.device_change_failed"_s, true},
        {"no input left for a provisional recording", Setup::provisional, false,
            AudioInputRouteChange::systemDefaultChanged(std::nullopt), DictationPhase::Kind::idle,
            false, std::nullopt, false},
        {"new default while idle", Setup::idle, true,
            AudioInputRouteChange::systemDefaultChanged(5), DictationPhase::Kind::idle, false,
            std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        sessions->end();
        // A new capture for each case, so that a default input removed in one pass is there again
        // in the next. The model has to be made after it.
        capture = std::make_shared<FakeAudioCapture>();
        model = makeModel();
        // The device manager reports route changes to a started model.
        startSignedIn(*model);
        processPendingEvents();
        voiceBar.clear();
        switch (c.setup) {
        case Setup::idle:
            break;
        case Setup::provisional:
            prepare();
            processPendingEvents();
            break;
        case Setup::connecting:
            runSession(DictationPhase::Kind::connecting);
            break;
        case Setup::listening:
            runSession(DictationPhase::Kind::listening);
            break;
        }
        // Done after the setup, so the recording starts with an input and then loses it.
        if (!c.hasDefaultInput)
            capture->systemDefaultDeviceID.reset();

        inputDevices->reportRouteChange(c.change);
        processPendingEvents();

        EXPECT_EQ(model->dictationState().phase().kind(), c.phaseAfter);
        EXPECT_EQ(capture->isRunning(), c.running);
        if (c.messageKey) {
            ASSERT_TRUE(model->settingsMessage().text);
            EXPECT_EQ(model->settingsMessage().isSuccess, false);
            // The two kinds of message take different arguments: the error texts get the
            // description of the unavailable input, the notice gets the name of the removed
            // device.
            const QString message = c.messageKey->startsWith(u"error.")
                ? L10n::format(
                    *c.messageKey, {localizedDescription(AudioCaptureError::unavailableInput())})
                : L10n::format(*c.messageKey, {u"USB Mic"_s});
            EXPECT_EQ(*model->settingsMessage().text, message);
            // A failed session shows the same text in its phase as in the settings.
            if (c.phaseAfter == DictationPhase::Kind::failed) {
                EXPECT_EQ(model->dictationState().phase().message(), message);
            }
        } else {
            EXPECT_EQ(model->settingsMessage().text, std::nullopt);
        }
        // A session that fails reports through its phase and sets no notice; the notice is for
        // changes that end no session, including the loss of input while idle.
        EXPECT_EQ(model->audioNotices().audioDeviceNotice().has_value(), c.notice);
        if (c.setup == Setup::connecting) {
            EXPECT_TRUE(startTaskCancelled());
        }
        if (c.setup == Setup::provisional) {
            EXPECT_EQ(startup(), nullptr);
        }
        // A new default needs no message while idle, but the capture must be prepared for the next
        // press without starting to run.
        if (c.setup == Setup::idle && !c.messageKey) {
            EXPECT_TRUE(capture->isPrepared());
        }
    }
}

} // namespace

} // namespace Quillo
