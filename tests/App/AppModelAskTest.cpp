/*
 * Takes a signed-in AppModel through whole Ask exchanges: the selection is captured, the spoken
 * instruction transcribed, both sent to the answer generator, and the outcome shown in a panel or
 * written back. The helpers build on each other, from a signed-in model to a waiting generator,
 * and from there to a failed answer or a write in progress; the test goes on by resolving the next
 * fake's reply. Signals of the model are recorded in the fixture, and the helpers empty the
 * panel's list after each stage, so what a test finds there comes from its own step.
 * makeSignedInModel() has to run before the other helpers, which use its model.
 */
#include "App/AppModel.h"

#include "Dictation/DictationSessionCoordinator.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/FakeAskInsertionTarget.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

// The Ask road through the model, with Ask switched on: the consent, the captured selection, the
// spoken instruction handed to the session, and the hand-off to the result panel.
class AppModelAskTest : public AppModelFixture
{
protected:
    // Puts everything an Ask start needs in place before a model exists. A test about something
    // missing takes that one thing away again.
    void SetUp() override
    {
        AppModelFixture::SetUp();
        askAnythingEnabled = true;
        keychain->token = u"stored-token"_s;
        // Version 1 counts as consent here; the consent test writes 0 over it before it makes its
        // model.
        ASSERT_TRUE(preferences.set(u"askAnythingDataConsentVersion", qint64(1)));
        askSelection->context = {u"hello"_s, AskSelectionContext::Availability::selected, target};
    }

    // Can be called again for each case of a loop. The new model is made before the assignment
    // destroys the old one, so both exist for a moment on the same fakes.
    void makeSignedInModel()
    {
        askPanel.clear();
        model = makeModel();
        // Connected before the start, so that signals sent during the launch are recorded too. The
        // model as context ends the connection together with it.
        QObject::connect(model.get(), &AppModel::askResultVisibilityRequested, model.get(),
            [this](bool visible) { askPanel.push_back(visible); });
        QObject::connect(model.get(), &AppModel::askConsentRequested, model.get(),
            [this] { ++consentRequests; });
        QObject::connect(model.get(), &AppModel::settingsRequested, model.get(),
            [this](std::optional<SettingsDestination> destination) {
                openedSettings.push_back(destination);
            });
        startSignedIn(*model);
    }

    // The newest speech client, which belongs to the running session when a test has driven
    // several. At least one must have been made, as back() on an empty list is undefined.
    FakeRealtimeTranscriber &client() const { return *clients.made.back(); }

    // Takes a listening Ask session to the final transcript `instruction`.
    QUuid speak(const QString &instruction)
    {
        const QUuid id
            = driveSession(*model, DictationPhase::Kind::listening, ShortcutAction::askAnything);
        clock.advance(1s);
        model->finishDictation();
        // finishDictation() leaves the session waiting for the final text, and this reply supplies
        // it. The generator's waiting reply then shows that the request has been sent.
        client().finishReply.resolve(RealtimeTranscript {instruction, std::nullopt});
        EXPECT_TRUE(processEventsUntil([this] { return askGenerator->reply.isWaiting(); }));
        EXPECT_EQ(askPanel, std::vector<bool> {false}) << "a start puts the last answer away";
        // Emptied after the check, so the next entry is the outcome of the exchange and not the
        // start's hiding of the panel.
        askPanel.clear();
        return id;
    }

    // An exchange whose first answer was `failure`, handed to the panel.
    QUuid failedExchange(AskFailure failure)
    {
        // The id returned here is the one retryAsk() needs. It stays valid after the voice session
        // has ended, because the failed exchange is kept for the panel.
        const QUuid id = speak(u"Summarize"_s);
        askGenerator->reply.resolve(failure);
        EXPECT_TRUE(processEventsUntil([this] { return !askPanel.empty(); }));
        askPanel.clear();
        return id;
    }

    // An answer handed to the panel and being written back into the selection, the write
    // unanswered.
    QUuid applyingExchange()
    {
        const QUuid id = speak(u"Translate it"_s);
        askGenerator->reply.resolve(AskResult {AskAction::replaceSelection, {}, u"Hallo"_s});
        EXPECT_TRUE(processEventsUntil([this] { return !askPanel.empty(); }));
        // An answer can be applied only after the target has been checked, and the result of that
        // check arrives later, hence the wait before apply().
        model->askSession().refreshTargetValidity();
        EXPECT_TRUE(processEventsUntil([this] { return model->askSession().canApply(); }));
        model->askSession().apply(id);
        // The target's write outcome is left unresolved on purpose, which keeps the exchange in
        // the applying state until a test ends it.
        EXPECT_TRUE(model->askSession().isApplying());
        askPanel.clear();
        return id;
    }

    // Reaches the exchange inside the captured selection. The fixture keeps it as well, so that a
    // test can answer the write and read what was written.
    std::shared_ptr<FakeAskInsertionTarget> target = std::make_shared<FakeAskInsertionTarget>();
    std::unique_ptr<AppModel> model;
    // The panel requests in the order they came: true to show it, false to put it away.
    std::vector<bool> askPanel;
    std::vector<std::optional<SettingsDestination>> openedSettings;
    // Counted rather than flagged, so that a second request for the same start would be noticed.
    int consentRequests = 0;
};

TEST_F(AppModelAskTest, TheInstructionGoesWithTheSelectionAndThePanelTakesOver)
{
    makeSignedInModel();
    // Only a dictation publishes its transcript; an Ask session's instruction is the exchange's.
    QStringList published;
    QObject::connect(&model->dictationState(), &DictationState::transcriptChanged, model.get(),
        [&] { published.append(model->dictationState().transcript()); });
    // The spaces around the spoken text are there to be lost: " Translate it " has to become
    // "Translate it" in the exchange and in the request.
    const QUuid id = speak(u" Translate it "_s);

    EXPECT_EQ(model->askSession().instruction(), u"Translate it"_s);
    EXPECT_TRUE(published.filter(u"Translate it"_s).isEmpty())
        << published.join(u'|').toStdString();
    ASSERT_EQ(askGenerator->requests.size(), 1u);
    EXPECT_EQ(askGenerator->requests[0].input.selection, u"hello"_s);
    EXPECT_EQ(askGenerator->requests[0].input.instruction, u"Translate it"_s);
    EXPECT_EQ(askGenerator->requests[0].input.interfaceLanguage, L10n::currentLanguageCode());
    // The request carries the token the restore obtained, not the "stored-token" the keyring held
    // before the launch.
    EXPECT_EQ(askGenerator->requests[0].sessionToken, u"fresh-token"_s);
    // The voice session is not over with the transcript. It stays in finishing until the answer
    // arrives, and only then does the panel take over.
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::finishing);
    EXPECT_EQ(model->askSession().id(), id);

    askGenerator->reply.resolve(AskResult {AskAction::replaceSelection, {}, u"Hallo"_s});
    ASSERT_TRUE(processEventsUntil([this] { return !askPanel.empty(); }));
    EXPECT_EQ(askPanel, std::vector<bool> {true});
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_EQ(voiceBar.back(), false);
    EXPECT_EQ(model->askSession().id(), id) << "the exchange outlives its voice session";
    // True before the target has been checked, unlike the exchange's own canApply(), which has to
    // wait for refreshTargetValidity().
    EXPECT_TRUE(model->canApplyAskResult());

    model->askSession().refreshTargetValidity();
    ASSERT_TRUE(processEventsUntil([this] { return model->askSession().canApply(); }));
    model->askSession().apply(id);
    // An empty outcome means that the write met no failure, so the exchange may count as applied.
    target->writeOutcome.resolve(std::nullopt);
    ASSERT_TRUE(processEventsUntil([this] { return model->askSession().applied(); }));
    EXPECT_EQ(target->written, QStringList {u"Hallo"_s});
}

TEST_F(AppModelAskTest, WithoutConsentTheAlertIsAskedForAndNothingIsCaptured)
{
    // Overrides the consent from SetUp() before the model is made.
    ASSERT_TRUE(preferences.set(u"askAnythingDataConsentVersion", qint64(0)));
    makeSignedInModel();
    model->startDictation(ShortcutAction::askAnything);

    ASSERT_TRUE(processEventsUntil([this] { return consentRequests == 1; }));
    EXPECT_TRUE(model->dictationState().askConsentPresented());
    // The selection may be private text, so it must not even be read before the user has agreed.
    EXPECT_EQ(askSelection->captures, 0);
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
    EXPECT_EQ(recordingStartup(), nullptr);
    EXPECT_FALSE(model->askSession().id().has_value());
}

// Two stages can fail here: the capture before any speech session exists, and the transcript after
// the user has spoken. Both must fail the voice session and leave no exchange behind.
TEST_F(AppModelAskTest, ACaptureFailureOrAFailedSpeechFailsTheVoiceSession)
{
    for (const auto failure : {AskFailure::sensitiveTarget, AskFailure::selectionTooLong}) {
        SCOPED_TRACE(rawValue(failure).toStdString());
        askSelection->failure = failure;
        makeSignedInModel();
        model->startDictation(ShortcutAction::askAnything);
        ASSERT_TRUE(processEventsUntil([this] {
            return model->dictationState().phase().kind() == DictationPhase::Kind::failed;
        }));
        EXPECT_EQ(model->dictationState().phase(),
            DictationPhase::failed(L10n::string(localizationKey(failure))));
        // The selection comes first: if it cannot be used, no speech client is made. This can be
        // checked only before the second half below, which makes one.
        EXPECT_TRUE(clients.made.empty()) << "no speech session";
        EXPECT_FALSE(model->askSession().id().has_value());
    }

    // Without this the capture would fail again and the session would never reach listening.
    askSelection->failure.reset();
    makeSignedInModel();
    driveSession(*model, DictationPhase::Kind::listening, ShortcutAction::askAnything);
    clock.advance(1s);
    model->finishDictation();
    client().finishReply.resolve(
        RealtimeTranscriptionError {RealtimeConnectionError {1, u"refused"_s}});
    ASSERT_TRUE(processEventsUntil(
        [this] { return model->dictationState().phase().kind() == DictationPhase::Kind::failed; }));
    // The user sees the general text for failed speech, not the word "refused" from the service's
    // error.
    EXPECT_EQ(
        model->dictationState().phase(), DictationPhase::failed(L10n::string(u"ask.error.speech")));
    EXPECT_FALSE(model->askSession().id().has_value());
}

// A selection capture stuck on an application that does not answer holds no shortcut: Escape
// ends the start at once, the next press starts a dictation, and the capture that comes back
// late changes nothing.
TEST_F(AppModelAskTest, EscapeDuringACaptureThatDoesNotAnswerLetsTheNextPressStart)
{
    askSelection->hang = std::make_shared<SharedCompletion<bool>>();
    makeSignedInModel();
    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::askAnything, 1.0);
    ASSERT_TRUE(processEventsUntil([this] { return askSelection->captures == 1; }));
    processPendingEvents();
    // The capture has begun but the phase is still idle: the start waits for the selection before
    // it shows a session.
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());

    Q_EMIT hotKeys->cancelPressed();
    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 2.0);
    ASSERT_TRUE(processEventsUntil(
        [this] { return model->dictationState().phase() == DictationPhase::connecting(); }));
    EXPECT_EQ(model->dictationState().sessionKind(), DictationSessionKind::dictation);

    // Releases the old capture while the dictation is connecting. Its result belongs to a start
    // that was cancelled, so phase and session kind must stay as they are.
    askSelection->hang->complete(true);
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
    EXPECT_EQ(model->dictationState().sessionKind(), DictationSessionKind::dictation);
    EXPECT_FALSE(model->askSession().id().has_value());
    // Still the one capture of the Ask start; the dictation after it reads no selection.
    EXPECT_EQ(askSelection->captures, 1);
}

// The refusal has two effects that must not exclude each other: the account expires, and the panel
// still opens to show the failure of the exchange.
TEST_F(AppModelAskTest, AnUnauthorizedAnswerSignsOutAndStillShowsThePanel)
{
    makeSignedInModel();
    speak(u"Summarize"_s);
    askGenerator->reply.resolve(AskFailure::unauthorized);

    ASSERT_TRUE(processEventsUntil([this] { return !askPanel.empty(); }));
    EXPECT_EQ(model->askSession().failure(), AskFailure::unauthorized);
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
}

TEST_F(AppModelAskTest, ACancelWhileTheBackendAnswersEndsTheExchange)
{
    makeSignedInModel();
    speak(u"Summarize"_s);
    model->cancelDictation();
    processPendingEvents();

    EXPECT_FALSE(model->askSession().id().has_value());
    // The generator answers after the cancel. The exchange is gone by then, so the answer must
    // neither become content nor open the panel.
    askGenerator->reply.resolve(AskResult {AskAction::answer, u"late"_s, {}});
    processPendingEvents();
    EXPECT_FALSE(model->askSession().hasContent());
    EXPECT_TRUE(askPanel.empty());
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
}

TEST_F(AppModelAskTest, ARetrySendsTheFirstInputAgainAndThePanelShowsTheNewOutcome)
{
    makeSignedInModel();
    const QUuid id = failedExchange(AskFailure::timedOut);
    // Differs from the session's "fresh-token", so the request below shows that a retry reads the
    // keyring again and does not reuse the old token.
    keychain->token = u"retry-token"_s;

    model->retryAsk(id);
    ASSERT_TRUE(processEventsUntil([this] { return askGenerator->requests.size() == 2; }));
    // The whole input is compared, selection included: a retry neither captures again nor asks for
    // the instruction again.
    EXPECT_EQ(askGenerator->requests[1].input, askGenerator->requests[0].input);
    EXPECT_EQ(askGenerator->requests[1].sessionToken, u"retry-token"_s);
    // A retry has nothing to record, so it goes straight into finishing and shows the voice bar
    // while the backend works.
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::finishing);
    EXPECT_EQ(model->dictationState().sessionKind(), DictationSessionKind::askAnything);
    EXPECT_EQ(askPanel, std::vector<bool> {false});
    EXPECT_EQ(voiceBar.back(), true);
    EXPECT_FALSE(model->canApplyAskResult());

    askGenerator->reply.resolve(AskFailure::unauthorized);
    // Two entries: false when the retry put the old failure away, true when the new outcome came.
    ASSERT_TRUE(processEventsUntil([this] { return askPanel.size() == 2; }));
    EXPECT_EQ(askPanel.back(), true);
    EXPECT_EQ(model->askSession().failure(), AskFailure::unauthorized);
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
}

TEST_F(AppModelAskTest, ARetryWithoutWhatItNeedsOpensTheSettingsInstead)
{
    const struct
    {
        const char *name;
        // Run after the failed exchange, because the exchange itself needs the token and the
        // permissions that are taken away here.
        std::function<void()> situation;
        QString message;
        SettingsDestination destination;
    } cases[] = {
        {"a whitespace-only token", [this] { keychain->token = u" \n"_s; },
            u"ask.error.missingAccount"_s, SettingsDestination::account},
        {"no token", [this] { keychain->token.reset(); }, u"ask.error.missingAccount"_s,
            SettingsDestination::account},
        {"Accessibility lost", [this] { accessibility.granted = false; },
            u"ask.error.permissions"_s, SettingsDestination::accessibility},
        {"the microphone denied", [this] { microphone.current = MicrophoneAuthorization::denied; },
            u"ask.error.permissions"_s, SettingsDestination::microphone},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Undoes what the earlier cases took away, so that each case lacks exactly one thing.
        keychain->token = u"stored-token"_s;
        accessibility.granted = true;
        microphone.current = MicrophoneAuthorization::authorized;
        ASSERT_TRUE(preferences.set(u"askAnythingDataConsentVersion", qint64(1)));
        askGenerator->requests.clear();
        openedSettings.clear();
        makeSignedInModel();
        const QUuid id = failedExchange(AskFailure::server);
        testCase.situation();

        model->retryAsk(id);
        ASSERT_TRUE(processEventsUntil([this] { return !openedSettings.empty(); }));
        EXPECT_EQ(openedSettings.back(), testCase.destination);
        EXPECT_EQ(model->settingsMessage().text, L10n::string(testCase.message));
        EXPECT_FALSE(model->settingsMessage().isSuccess);
        // The one request is that of the first try; the retry stops before it reaches the
        // generator.
        EXPECT_EQ(askGenerator->requests.size(), 1u);
    }
}

// Two reasons for not offering a retry: a forbidden answer, which asking again would not change,
// and an id that belongs to no exchange. Both stay silent and open no settings.
TEST_F(AppModelAskTest, ARetryThatIsNotOfferedDoesNothing)
{
    makeSignedInModel();
    const QUuid forbidden = failedExchange(AskFailure::forbidden);
    model->retryAsk(forbidden);
    model->retryAsk(QUuid::createUuid());
    processPendingEvents();
    EXPECT_EQ(askGenerator->requests.size(), 1u);
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::idle);
    EXPECT_TRUE(openedSettings.empty());
}

// While the answer is being written into another application, a new session could disturb the
// target. Shortcut, menu action and provisional press are therefore tried in turn, and none may
// leave a session or a start-up behind.
TEST_F(AppModelAskTest, WhileAnAnswerIsWrittenBackNoSessionStartsOrFinishes)
{
    using Row = StatusMenuRecordingItem;
    makeSignedInModel();
    applyingExchange();

    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 10);
    Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 11);
    model->startDictation(ShortcutAction::translation);
    Q_EMIT hotKeys->provisionalShortcutBegan(12);
    processPendingEvents();
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_EQ(recordingStartup(), nullptr);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());

    // The menu shows the write-back as an Ask session at work, and offers nothing.
    EXPECT_FALSE(dictation->statusMenuActionsAllowed());
    EXPECT_EQ(dictation->statusMenuState().items,
        (QList<Row> {{u"menu.status.processing"_s, ShortcutAction::askAnything, std::nullopt},
            {u"menu.status.start_translation"_s, ShortcutAction::translation, std::nullopt}}));

    // Nor does the voice bar's finish act on a listening session meanwhile.
    const QUuid listening = *sessions->begin({}, ShortcutAction::dictation);
    setPhase(DictationPhase::listening());
    model->finishDictationFromVoiceBar();
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());
    EXPECT_TRUE(sessions->isCurrent(listening));

    // A cancel ends the write-back and puts the panel away, and leaves the session alone.
    model->cancelDictation();
    EXPECT_FALSE(model->askSession().isApplying());
    EXPECT_FALSE(model->askSession().id().has_value());
    EXPECT_EQ(askPanel, std::vector<bool> {false});
    EXPECT_TRUE(sessions->isCurrent(listening));
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());
}

// An Ask session can fail at the speech key, while listening or at the final transcript. All three
// must end in the same Ask text and leave no exchange.
TEST_F(AppModelAskTest, AnAskSessionThatFailsWhileSpokenShowsTheAskTextInTheLanguageOfTheMoment)
{
    const struct
    {
        const char *name;
        std::function<void()> fail;
    } cases[] = {
        {"the speech key refused",
            [this] {
                leaseManager->scriptedLeases.push_back(QuilloCloudError::forbidden);
                model->startDictation(ShortcutAction::askAnything);
            }},
        {"the speech service failing while listening",
            [this] {
                driveSession(*model, DictationPhase::Kind::listening, ShortcutAction::askAnything);
                clock.advance(1s);
                client().fail(SonioxClientError::timedOut());
            }},
        {"the final transcript failing",
            [this] {
                driveSession(*model, DictationPhase::Kind::listening, ShortcutAction::askAnything);
                clock.advance(1s);
                model->finishDictation();
                client().finishReply.resolve(SonioxClientError::timedOut());
            }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        makeSignedInModel();
        model->setInterfaceLanguage(InterfaceLanguage::english);
        testCase.fail();
        ASSERT_TRUE(processEventsUntil([this] {
            return model->dictationState().phase().kind() == DictationPhase::Kind::failed;
        }));
        // Looked up while the language is English, so the comparison after the switch to German is
        // still with the English text.
        const QString shown = L10n::string(u"ask.error.speech");
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(shown));
        EXPECT_FALSE(model->askSession().id().has_value());

        // Shown as it was said: the text stays when the language changes.
        model->setInterfaceLanguage(InterfaceLanguage::german);
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(shown));
        model->setInterfaceLanguage(InterfaceLanguage::english);
    }
}

TEST_F(AppModelAskTest, ADictationPutsAnAnswerOnScreenAway)
{
    makeSignedInModel();
    speak(u"Summarize"_s);
    askGenerator->reply.resolve(AskResult {AskAction::answer, u"A summary."_s, {}});
    ASSERT_TRUE(processEventsUntil([this] { return !askPanel.empty(); }));
    // Removes the entry that showed the answer, so the single false below comes from the
    // dictation's start.
    askPanel.clear();

    driveSession(*model, DictationPhase::Kind::listening);
    EXPECT_EQ(askPanel, std::vector<bool> {false});
    EXPECT_FALSE(model->askSession().id().has_value());
    EXPECT_FALSE(model->askSession().hasContent());
}

TEST_F(AppModelAskTest, ARetryThatEndsWithoutAnOutcomeForgetsTheExchange)
{
    const struct
    {
        const char *name;
        // Called while the retry waits for its answer, which is then given anyway and has to be
        // dropped.
        std::function<void()> interrupt;
    } cases[] = {
        {"cancelled", [this] { model->cancelDictation(); }},
        {"its exchange replaced",
            [this] { model->askSession().begin(QUuid::createUuid(), askSelection->context); }},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case needs a generator with no requests, as it waits for exactly two. The session
        // is built on that generator, and both must be in place before the model is made.
        askGenerator = std::make_shared<FakeAskGenerator>();
        askSession = std::make_shared<AskSession>(askGenerator);
        makeSignedInModel();
        const QUuid id = failedExchange(AskFailure::timedOut);
        model->retryAsk(id);
        ASSERT_TRUE(processEventsUntil([this] { return askGenerator->requests.size() == 2; }));

        testCase.interrupt();
        askGenerator->reply.resolve(AskResult {AskAction::answer, u"late"_s, {}});
        ASSERT_TRUE(processEventsUntil([this] {
            return model->dictationState().phase().kind() == DictationPhase::Kind::idle;
        }));
        processPendingEvents();
        // In the second case the exchange that replaced the first is forgotten as well, so no id
        // remains whichever way the retry was interrupted.
        EXPECT_FALSE(model->askSession().id().has_value());
        EXPECT_FALSE(model->askSession().hasContent());
        EXPECT_EQ(sessions->snapshot(), std::nullopt);
        // The single entry is the retry putting the old failure away; ending without an outcome
        // must not bring the panel back.
        EXPECT_EQ(askPanel, std::vector<bool> {false});
        EXPECT_EQ(voiceBar.back(), false);
    }
}

} // namespace Quillo
