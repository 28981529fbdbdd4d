#include "App/AppModel.h"

#include "Audio/RecordingArchive.h"
#include "Audio/Speech/SpeechSessionLeaseManager.h"
#include "Dictation/DictationSessionCoordinator.h"
#include "Fakes/AppModelFixture.h"
#include "Fakes/CapturingLogSink.h"
#include "Fakes/FakeSpeechSessionAuthorizer.h"
#include "Fakes/HeldEncoderProgram.h"
#include "Fakes/StandInEncoderProgram.h"
#include "Localization/L10n.h"
#include "Platform/SecretStoring.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace Quillo {

// The dictation road through the model: from a start to the delivered text, the copy hand-off or
// a shown failure, with the timing lines and the return to idle.
class AppModelDictationTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        AppModelFixture::SetUp();
        keychain->token = u"stored-token"_s;
        model = makeModel();
        recordOpenedSettings();
        QObject::connect(model.get(), &AppModel::transcriptRequiresCopy, model.get(),
            [this](const TranscriptResultPresentation &shown) { copied.push_back(shown); });
        QObject::connect(&model->dictationState(), &DictationState::processingStepChanged,
            model.get(), [this] { steps.push_back(model->dictationState().processingStep()); });
        // Kept local unless a test asks for a rewrite.
        ASSERT_EQ(model->selectWritingStyle(u"direct"_s), std::nullopt);
    }

    // Keeps every settings destination the model asks for in `openedSettings`.
    void recordOpenedSettings()
    {
        QObject::connect(model.get(), &AppModel::settingsRequested, model.get(),
            [this](std::optional<SettingsDestination> destination) {
                openedSettings.push_back(destination);
            });
    }

    // Quits: drops the model and its dictation. Should the quit still wait at the hang limit,
    // `release` (called from a thread of its own) ends what it waits on; whether the quit returned
    // before that.
    bool quitsWithoutWaiting(const std::function<void()> &release)
    {
        std::atomic<bool> quit {false};
        std::atomic<bool> waited {false};
        std::thread safetyNet([&] {
            const auto until = std::chrono::steady_clock::now() + hangLimit;
            while (!quit && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
            if (!quit) {
                waited = true;
                release();
            }
        });
        model.reset();
        dictation.reset();
        quit = true;
        safetyNet.join();
        return !waited;
    }

    FakeRealtimeTranscriber &client() const { return *clients.made.back(); }

    // Finishes a listening session after `recorded` of audio; the service answers `transcript`.
    void finishWith(const QString &transcript, std::optional<QString> translation = std::nullopt,
        std::chrono::nanoseconds recorded = 1s)
    {
        clock.advance(recorded);
        model->finishDictation();
        client().finishReply.resolve(RealtimeTranscript {transcript, std::move(translation)});
        processPendingEvents();
    }

    QStringList lines(QStringView event) const
    {
        QStringList found;
        for (const auto &entry : log->entries()) {
            if (entry.line == event || entry.line.startsWith(event.toString() + u' '))
                found.append(entry.line);
        }
        return found;
    }

    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    ScopedLogSink logSink {log};
    std::unique_ptr<AppModel> model;
    std::vector<std::optional<SettingsDestination>> openedSettings;
    std::vector<TranscriptResultPresentation> copied;
    std::vector<std::optional<DictationProcessingStep>> steps;
};

namespace {

using Step = DictationProcessingStep;

struct DeliveryCase
{
    const char *name;
    const char *style;
    ShortcutAction action;
    std::optional<QString> translation;
    std::optional<QString> rewrite;
    QString inserted;
    std::vector<std::optional<Step>> steps;
};

class AppModelDeliveryTest
    : public AppModelDictationTest
    , public ::testing::WithParamInterface<DeliveryCase>
{ };

TEST_P(AppModelDeliveryTest, ASessionDeliversItsProcessedTextIntoTheCapturedField)
{
    const DeliveryCase &c = GetParam();
    ASSERT_EQ(model->selectWritingStyle(QString::fromLatin1(c.style)), std::nullopt);
    model->setRemoveTrailingPeriod(true);
    if (c.rewrite)
        textClient->scriptedReplies.push_back(*c.rewrite);

    const QUuid id = driveSession(*model, DictationPhase::Kind::listening, c.action);
    ASSERT_EQ(model->dictationState().phase(), DictationPhase::listening());
    EXPECT_EQ(lines(u"dictation_initialization").size(), 1);
    steps.clear();
    finishWith(u" hello world. "_s, c.translation);

    EXPECT_EQ(inserter->inserted, std::vector {c.inserted});
    EXPECT_EQ(inserter->targets.front(), inserter->field);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
    EXPECT_EQ(lines(u"dictation_delivery"), QStringList {u"dictation_delivery outcome=inserted"_s});
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    ASSERT_EQ(historyStore->localRecords.size(), 1u);
    EXPECT_EQ(historyStore->localRecords[0].sessionID, id);
    EXPECT_EQ(historyStore->localRecords[0].sourceApplication, u"Text Editor"_s);
    EXPECT_EQ(textClient->requests.size(), c.rewrite ? 1u : 0u);

    clock.advance(849ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
    clock.advance(1ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
}

INSTANTIATE_TEST_SUITE_P(Styles, AppModelDeliveryTest,
    ::testing::Values(
        DeliveryCase {"direct", "direct", ShortcutAction::dictation, std::nullopt, std::nullopt,
            u"hello world"_s, {Step::finalizing, Step::delivering, std::nullopt}},
        DeliveryCase {"correction", "correction", ShortcutAction::dictation, std::nullopt,
            u"Hello, world."_s, u"Hello, world"_s,
            {Step::finalizing, Step::cleaning, Step::delivering, std::nullopt}},
        DeliveryCase {"translation", "deep", ShortcutAction::translation, u"Hallo Welt."_s,
            std::nullopt, u"Hallo Welt"_s,
            {Step::translating, Step::finalizing, Step::delivering, std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppModelDictationTest, AStartWhileSignedOutOnlyAsksForTheAccount)
{
    keychain->token.reset();
    model = makeModel();
    recordOpenedSettings();
    hotKeys->disconnect();
    prepareRecordingStartup(*model);

    model->startDictation(ShortcutAction::dictation);
    processPendingEvents();

    EXPECT_EQ(sessions->snapshot(), std::nullopt);
    EXPECT_EQ(recordingStartup(), nullptr);
    EXPECT_TRUE(clients.made[0]->isClosed());
    EXPECT_EQ(openedSettings,
        std::vector<std::optional<SettingsDestination>> {SettingsDestination::account});
}

// A start asked for before the desktop's first Accessibility answer waits for it rather than
// taking "not answered yet" for "not granted": granted, the dictation listens as any other; not
// granted, it asks for the permission.
TEST_F(AppModelDictationTest, AStartBeforeTheFirstAccessibilityAnswerWaitsForIt)
{
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted ? "granted" : "not granted");
        openedSettings.clear();
        accessibility.holdFirstAnswer();
        model = makeModel();
        recordOpenedSettings();
        leaseManager->scriptedLeases.push_back(lease());

        model->startDictation(ShortcutAction::dictation);
        processPendingEvents();
        EXPECT_TRUE(openedSettings.empty());
        EXPECT_NE(model->dictationState().phase().kind(), DictationPhase::Kind::failed);

        accessibility.giveFirstAnswer(granted);
        if (granted) {
            EXPECT_TRUE(processEventsUntil(
                [&] { return model->dictationState().phase() == DictationPhase::listening(); }));
            EXPECT_TRUE(openedSettings.empty());
            model->cancelDictation();
        } else {
            processPendingEvents();
            EXPECT_EQ(model->dictationState().phase(),
                DictationPhase::failed(L10n::string(u"dictation.requirement.accessibility")));
            EXPECT_EQ(openedSettings,
                std::vector<std::optional<SettingsDestination>> {
                    SettingsDestination::accessibility});
        }
    }
}

// A tap while the launch verifies the stored account is a session like any other: its target is
// the field focused at the press, it shows connecting with the voice bar, and a second press, a
// release and Escape act as while connecting. Only its speech key waits for the verdict, and takes
// the renewed token; without a signed-in account it fails with the check's error, and no window is
// asked for while it shows. The wait lasts no longer than the client holds the audio recorded
// meanwhile: a check still without an answer then fails the start as a backend out of reach.
TEST_F(AppModelDictationTest, AStartWhileTheLaunchVerifiesTheAccountConnectsUntilTheVerdict)
{
    enum class Meanwhile { nothing, pressAgain, escape, holdAndRelease, recordTooLong };
    struct Case
    {
        const char *name;
        Meanwhile meanwhile;
        bool verifiedSignedIn;
        DictationPhase expected;
        std::vector<std::optional<SettingsDestination>> opened;
    };
    const Case cases[] {
        {"signed in", Meanwhile::nothing, true, DictationPhase::listening(), {}},
        {"expired", Meanwhile::nothing, false,
            DictationPhase::failed(L10n::string(u"account.error.unauthorized")), {}},
        {"pressed again", Meanwhile::pressAgain, true, DictationPhase::idle(), {}},
        {"escape", Meanwhile::escape, true, DictationPhase::idle(), {}},
        {"held and let go", Meanwhile::holdAndRelease, true, DictationPhase::finishing(), {}},
        {"recorded beyond the client's queue", Meanwhile::recordTooLong, true,
            DictationPhase::failed(L10n::string(u"account.error.network")), {}},
    };
    preferences.seed(u"dictationPressAndHoldEnabled"_s, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openedSettings.clear();
        voiceBar.clear();
        inserter->captures = 0;
        leaseManager->consumes = 0;
        leaseManager->scriptedLeases.clear();
        // A refused verdict deleted the token.
        keychain->token = u"stored-token"_s;
        model = makeModel();
        recordOpenedSettings();
        startRestoring(*model);
        const auto atPress = inserter->field;
        const auto press = [this](double at) {
            Q_EMIT hotKeys->provisionalShortcutBegan(at);
            Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, at);
        };

        press(1.0);
        if (c.meanwhile != Meanwhile::holdAndRelease)
            Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 1.1);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->dictationState().phase() == DictationPhase::connecting(); }));
        processPendingEvents();
        // Connecting, with the press's recording and target; the key waits for the verdict.
        EXPECT_EQ(voiceBar, std::vector {true});
        ASSERT_NE(recordingStartup(), nullptr);
        EXPECT_EQ(recordingStartup()->sessionID, sessions->snapshot()->id);
        EXPECT_EQ(inserter->captures, 1);
        EXPECT_EQ(leaseManager->consumes, 0);
        EXPECT_TRUE(openedSettings.empty());
        // The main window came forward meanwhile: the target stays the field of the press.
        inserter->field = std::make_shared<TextInsertionTarget>();
        switch (c.meanwhile) {
        case Meanwhile::nothing:
            break;
        case Meanwhile::pressAgain:
            press(2.0);
            break;
        case Meanwhile::escape:
            Q_EMIT hotKeys->cancelPressed();
            break;
        case Meanwhile::holdAndRelease:
            Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 1.6);
            break;
        case Meanwhile::recordTooLong:
            for (int second = 0; second <= 20; ++second)
                capture->deliver({QByteArray(32000, 'a'), 0.5});
            break;
        }
        processPendingEvents();
        clock.advance(1s);

        leaseManager->scriptedLeases.push_back(lease());
        if (c.verifiedSignedIn)
            accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
        else
            accountClient->refreshReply.resolve(QuilloAccountError::unauthorized);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() != QuilloAccountStatus::restoring; }));
        processEventsUntil([&] { return model->dictationState().phase() == c.expected; });
        processPendingEvents();

        EXPECT_EQ(model->dictationState().phase(), c.expected);
        EXPECT_EQ(openedSettings, c.opened);
        EXPECT_EQ(leaseManager->consumes,
            c.expected.kind() == DictationPhase::Kind::listening
                    || c.expected.kind() == DictationPhase::Kind::finishing
                ? 1
                : 0);
        if (!model->dictationState().phase().isBusy()) {
            EXPECT_EQ(recordingStartup(), nullptr);
            EXPECT_TRUE(client().isClosed());
            EXPECT_EQ(sessions->snapshot(), std::nullopt);
            continue;
        }
        // The key was asked for with the token the verdict renewed.
        EXPECT_TRUE(leaseManager->authToken == u"fresh-token"_s);
        if (c.meanwhile != Meanwhile::nothing) {
            model->cancelDictation();
            processPendingEvents();
            continue;
        }
        finishWith(u"hello"_s);
        EXPECT_EQ(inserter->inserted, std::vector {u"hello"_s});
        ASSERT_EQ(inserter->targets.size(), 1u);
        EXPECT_EQ(inserter->targets.front(), atPress);
        inserter->inserted.clear();
        inserter->targets.clear();
    }
}

// A tap while the launch checks the account, whose check then cannot reach the backend (the
// network gone, a server that answers 503): the start keeps waiting while the check is tried
// again, and ends with what the check last found; it gives up with the check's error once it has
// waited as long as a connection may take to open, or once its client holds as much audio as it
// can, not with the speech service's. A retry that signs in while the client still holds the
// audio loses none of it. No window is asked for meanwhile.
TEST_F(AppModelDictationTest, AStartWaitsWhileTheAccountCheckIsTriedAgain)
{
    enum class Retry {
        signsIn,
        isRefused,
        staysUnreachable,
        staysUnreachableWhileRecording,
        signsInAsTheQueueIsFull
    };
    struct Case
    {
        const char *name;
        QuilloAccountError failure;
        Retry retry;
        DictationPhase expected;
    };
    const Case cases[] {
        {"signs in", QuilloAccountError::network, Retry::signsIn, DictationPhase::listening()},
        {"is refused", QuilloAccountError::network, Retry::isRefused,
            DictationPhase::failed(L10n::string(u"account.error.unauthorized"))},
        {"stays unreachable", QuilloAccountError::network, Retry::staysUnreachable,
            DictationPhase::failed(L10n::string(u"account.error.network"))},
        {"stays unreachable while the client's queue fills", QuilloAccountError::network,
            Retry::staysUnreachableWhileRecording,
            DictationPhase::failed(L10n::string(u"account.error.network"))},
        {"keeps answering 503 while the client's queue fills", QuilloAccountError::server,
            Retry::staysUnreachableWhileRecording,
            DictationPhase::failed(L10n::string(u"account.error.server"))},
        {"signs in with the client's queue full", QuilloAccountError::server,
            Retry::signsInAsTheQueueIsFull, DictationPhase::listening()},
    };
    // One second of audio.
    const QByteArray second(32000, 'a');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openedSettings.clear();
        voiceBar.clear();
        leaseManager->consumes = 0;
        leaseManager->scriptedLeases.clear();
        keychain->token = u"stored-token"_s;
        model = makeModel();
        recordOpenedSettings();
        startRestoring(*model);
        const qsizetype failedLines = lines(u"dictation_initialization_failed").size();
        model->startDictation(ShortcutAction::dictation);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->dictationState().phase() == DictationPhase::connecting(); }));

        accountClient->refreshReply.resolve(c.failure);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->accountSession().status() == QuilloAccountStatus::expired; }));
        processPendingEvents();
        // Still connecting, with the voice bar, while the check is due again.
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
        EXPECT_EQ(voiceBar, std::vector {true});
        EXPECT_EQ(leaseManager->consumes, 0);

        clock.advance(5s);
        ASSERT_TRUE(processEventsUntil([&] { return accountClient->refreshReply.isWaiting(); }));
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
        leaseManager->scriptedLeases.push_back(lease());
        switch (c.retry) {
        case Retry::signsIn:
            accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
            break;
        case Retry::isRefused:
            accountClient->refreshReply.resolve(QuilloAccountError::unauthorized);
            break;
        case Retry::staysUnreachable:
            accountClient->refreshReply.resolve(QuilloAccountError::network);
            processPendingEvents();
            EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
            // The tries later in the minute find no answer either: the start gives up at its
            // limit.
            clock.advance(55s);
            break;
        case Retry::staysUnreachableWhileRecording:
            accountClient->refreshReply.resolve(c.failure);
            // The client holds twenty seconds; the next one ends the wait.
            for (int recorded = 0; recorded < 20; ++recorded)
                capture->deliver({second, 0.5});
            processPendingEvents();
            EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
            capture->deliver({second, 0.5});
            break;
        case Retry::signsInAsTheQueueIsFull:
            for (int recorded = 0; recorded < 20; ++recorded)
                capture->deliver({second, 0.5});
            processPendingEvents();
            accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
            break;
        }
        EXPECT_TRUE(
            processEventsUntil([&] { return model->dictationState().phase() == c.expected; }));
        processPendingEvents();

        EXPECT_EQ(model->dictationState().phase(), c.expected);
        EXPECT_TRUE(openedSettings.empty());
        if (c.retry == Retry::signsIn || c.retry == Retry::signsInAsTheQueueIsFull) {
            EXPECT_TRUE(leaseManager->authToken == u"fresh-token"_s);
            EXPECT_EQ(client().sentAudio, client().acceptedAudio);
            EXPECT_EQ(
                client().sentAudio.size(), c.retry == Retry::signsInAsTheQueueIsFull ? 20u : 0u);
            model->cancelDictation();
            processPendingEvents();
            continue;
        }
        EXPECT_EQ(leaseManager->consumes, 0);
        EXPECT_EQ(sessions->snapshot(), std::nullopt);
        EXPECT_TRUE(client().isClosed());
        EXPECT_EQ(lines(u"dictation_initialization_failed").size(), failedLines + 1);
        model->prepareForTermination();
        processPendingEvents();
    }
}

// A keyring slow to answer the start's token read (an unlock prompt left open): the start shows
// connecting with the voice bar while it waits, and Escape or a second press ends it there; a
// keyring that answers lets it go on.
TEST_F(AppModelDictationTest, AStartWaitingForTheKeyringShowsTheVoiceBarAndObeysTheUser)
{
    enum class Meanwhile { answer, escape, pressAgain };
    const std::pair<const char *, Meanwhile> cases[] {
        {"the keyring answers", Meanwhile::answer},
        {"escape", Meanwhile::escape},
        {"pressed again", Meanwhile::pressAgain},
    };
    for (const auto &[name, meanwhile] : cases) {
        SCOPED_TRACE(name);
        model = makeModel();
        startSignedIn(*model);
        voiceBar.clear();
        inserter->captures = 0;
        keychain->hold();
        Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 1.0);
        Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 1.1);
        processPendingEvents();
        // A keyring that answers at once shows nothing before the target is captured.
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
        EXPECT_TRUE(voiceBar.empty());

        clock.advance(250ms);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->dictationState().phase() == DictationPhase::connecting(); }));
        EXPECT_EQ(voiceBar, std::vector {true});
        EXPECT_EQ(inserter->captures, 0) << "the target is captured once the token is read";

        switch (meanwhile) {
        case Meanwhile::answer:
            keychain->release();
            ASSERT_TRUE(processEventsUntil([&] { return leaseManager->lease.isWaiting(); }));
            EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());
            EXPECT_EQ(inserter->captures, 1);
            model->cancelDictation();
            break;
        case Meanwhile::escape:
            Q_EMIT hotKeys->cancelPressed();
            break;
        case Meanwhile::pressAgain:
            Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 2.0);
            break;
        }
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
        EXPECT_EQ(voiceBar, (std::vector {true, false}));
        EXPECT_EQ(sessions->snapshot(), std::nullopt);
        EXPECT_EQ(recordingStartup(), nullptr);
        keychain->release();
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
        model->prepareForTermination();
        processPendingEvents();
    }
}

// A keyring that answers neither the start's token read nor the call queued before it (the
// launch's read, a cancelled start's read): the start waits the keyring's answer limit counted
// from its own read, not from the call before it, then fails with the keyring's missing answer,
// asks for the account, and closes the microphone its press opened.
TEST_F(AppModelDictationTest, AStartWaitsForTheKeyringNoLongerThanItsLimitFromItsOwnRead)
{
    enum class Before { nothing, launchRead, cancelledStart };
    const std::pair<const char *, Before> cases[] {
        {"its own read hangs", Before::nothing},
        {"behind the launch's read that hangs", Before::launchRead},
        {"behind a cancelled start's read that hangs", Before::cancelledStart},
    };
    const QString noAnswer = localizedDescription(
        KeychainStoreError::unexpectedStatus(statusCode(SecretStoreStatus::notResponding)));
    const auto press = [this](double at) {
        Q_EMIT hotKeys->provisionalShortcutBegan(at);
        Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, at);
        Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, at + 0.1);
        // The start reaches its token read.
        processPendingEvents();
    };
    for (const auto &[name, before] : cases) {
        SCOPED_TRACE(name);
        keychain->token = u"stored-token"_s;
        if (before == Before::launchRead) {
            keychain->hold();
            readsStoredAccount = false;
            model = makeModel();
            readsStoredAccount = true;
            model->start();
        } else {
            model = makeModel();
            startSignedIn(*model);
            keychain->hold();
        }
        openedSettings.clear();
        recordOpenedSettings();
        if (before == Before::cancelledStart) {
            press(1.0);
            clock.advance(250ms);
            ASSERT_TRUE(processEventsUntil(
                [&] { return model->dictationState().phase() == DictationPhase::connecting(); }));
            Q_EMIT hotKeys->cancelPressed();
            processPendingEvents();
            ASSERT_EQ(model->dictationState().phase(), DictationPhase::idle());
            clock.advance(10s);
        }

        press(20.0);
        clock.advance(250ms);
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->dictationState().phase() == DictationPhase::connecting(); }));
        EXPECT_TRUE(capture->isRunning());
        clock.advance(SecretStoring::answerLimit - 250ms - 1ms);
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());

        clock.advance(1ms);
        EXPECT_TRUE(processEventsUntil(
            [&] { return model->dictationState().phase() == DictationPhase::failed(noAnswer); }));
        EXPECT_EQ(openedSettings,
            std::vector<std::optional<SettingsDestination>> {SettingsDestination::account});
        EXPECT_FALSE(capture->isRunning());
        EXPECT_EQ(recordingStartup(), nullptr);
        EXPECT_EQ(sessions->snapshot(), std::nullopt);
        keychain->release();
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(noAnswer));
        model->prepareForTermination();
        processPendingEvents();
    }
}

TEST_F(AppModelDictationTest, AClaimedProvisionalRecordingKeepsItsAudioForTheHistory)
{
    const auto startup = prepareRecordingStartup(*model);
    processPendingEvents();
    capture->deliver({QByteArray(640, 'a'), 0.5});
    EXPECT_DOUBLE_EQ(model->dictationState().audioLevel(), 0.0);

    driveSession(*model, DictationPhase::Kind::listening);

    EXPECT_EQ(startup->sessionID, sessions->snapshot()->id);
    EXPECT_TRUE(startup->historyStorageEnabled);
    EXPECT_EQ(archives.made[0]->writtenAudio(), QByteArray(640, 'a'));
    EXPECT_EQ(clients.made.size(), 1u);
}

TEST_F(AppModelDictationTest, ARecordingOfExactlyHalfASecondFinishes)
{
    driveSession(*model, DictationPhase::Kind::listening);
    finishWith(u"hello"_s, std::nullopt, 500ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
}

TEST_F(AppModelDictationTest, AShorterRecordingFailsWithATextThatFollowsTheLanguage)
{
    driveSession(*model, DictationPhase::Kind::listening);
    clock.advance(499'999'999ns);
    model->finishDictation();
    processPendingEvents();

    EXPECT_EQ(model->dictationState().phase(),
        DictationPhase::failed(L10n::string(u"dictation.error.recording_too_short")));
    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->dictationState().phase(),
        DictationPhase::failed(L10n::string(u"dictation.error.recording_too_short")));
    EXPECT_TRUE(clients.made[0]->isClosed());
}

struct ServiceReplyCase
{
    const char *name;
    ShortcutAction action;
    QString transcript;
    std::optional<QString> translation;
    QString messageKey;
};

class AppModelServiceReplyTest
    : public AppModelDictationTest
    , public ::testing::WithParamInterface<ServiceReplyCase>
{ };

TEST_P(AppModelServiceReplyTest, WhatTheServiceReturnsDecidesTheFailure)
{
    const ServiceReplyCase &c = GetParam();
    historyStore->cloudBacked = true;
    driveSession(*model, DictationPhase::Kind::listening, c.action);
    finishWith(c.transcript, c.translation);

    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(L10n::string(c.messageKey)));
    EXPECT_TRUE(inserter->inserted.empty());
    ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
    EXPECT_TRUE(historyStore->cloudRecords[0].failed);
}

INSTANTIATE_TEST_SUITE_P(Replies, AppModelServiceReplyTest,
    ::testing::Values(ServiceReplyCase {"nothingSaid", ShortcutAction::dictation, u"  "_s,
                          std::nullopt, u"dictation.error.no_speech"_s},
        ServiceReplyCase {"nothingSaidInATranslation", ShortcutAction::translation, u""_s,
            u"Hallo"_s, u"dictation.error.no_speech"_s},
        ServiceReplyCase {"translationMissing", ShortcutAction::translation, u"hello"_s, u" "_s,
            u"error.soniox.invalid_response"_s}),
    [](const auto &info) { return std::string(info.param.name); });

class AppModelLeaseRefusalTest
    : public AppModelDictationTest
    , public ::testing::WithParamInterface<QuilloCloudError>
{ };

TEST_P(AppModelLeaseRefusalTest, ARefusedSpeechKeyEndsTheStartAsTheRefusalSays)
{
    const QuilloCloudError error = GetParam();
    const bool unauthorized = error == QuilloCloudError::unauthorized;
    leaseManager->scriptedLeases.push_back(error);
    model->startDictation(ShortcutAction::dictation);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::failed; }));
    processPendingEvents();

    EXPECT_EQ(model->dictationState().phase(),
        DictationPhase::failed(unauthorized ? L10n::string(u"account.error.unauthorized")
                                            : localizedDescription(error)));
    EXPECT_EQ(model->accountSession().status(),
        unauthorized ? QuilloAccountStatus::expired : QuilloAccountStatus::signedIn);
    // The token is deleted on the keyring's worker thread.
    EXPECT_TRUE(processEventsUntil([&] { return keychain->token.has_value() != unauthorized; }));
    const auto failed = lines(u"dictation_initialization_failed");
    if (unauthorized) {
        EXPECT_TRUE(failed.isEmpty());
        EXPECT_EQ(openedSettings,
            std::vector<std::optional<SettingsDestination>> {SettingsDestination::account});
    } else {
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed[0].contains(u"stage=speech_authorization"));
    }
    EXPECT_TRUE(clients.made.back()->isClosed());
}

INSTANTIATE_TEST_SUITE_P(Refusals, AppModelLeaseRefusalTest,
    ::testing::Values(QuilloCloudError::unauthorized, QuilloCloudError::forbidden));

struct StageFailureCase
{
    const char *name;
    // Sets up the failure on the fixture and the session's client before the start.
    std::function<void(FakeAudioCapture &, FakeRealtimeTranscriber &)> arrange;
    const char *stage;
    // Resolves what the start waits for, once it waits.
    std::function<void(FakeRealtimeTranscriber &)> answer = {};
};

class AppModelStageFailureTest
    : public AppModelDictationTest
    , public ::testing::WithParamInterface<StageFailureCase>
{ };

TEST_P(AppModelStageFailureTest, AFailedStageIsLoggedAndShownWithItsError)
{
    const StageFailureCase &c = GetParam();
    leaseManager->scriptedLeases.push_back(lease());
    // The session claims this provisional recording, whose client the case prepares.
    prepareRecordingStartup(*model);
    c.arrange(*capture, client());
    model->startDictation(ShortcutAction::dictation);
    if (c.answer) {
        ASSERT_TRUE(processEventsUntil([&] { return client().readyReply.isWaiting(); }));
        c.answer(client());
    }
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::failed; }));

    const auto failed = lines(u"dictation_initialization_failed");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(
        u"dictation_initialization_failed stage="_s + QString::fromLatin1(c.stage) + u' '));
    EXPECT_TRUE(lines(u"dictation_initialization").isEmpty());
    EXPECT_TRUE(client().isClosed());
}

const RealtimeTranscriptionError refusedConnection = RealtimeConnectionError {1, u"refused"_s};

INSTANTIATE_TEST_SUITE_P(Stages, AppModelStageFailureTest,
    ::testing::Values(StageFailureCase {"connect",
                          [](auto &, FakeRealtimeTranscriber &client) {
                              client.nextConnectError = refusedConnection;
                          },
                          "websocket"},
        StageFailureCase {"capture",
            [](FakeAudioCapture &capture, auto &) {
                capture.nextStartFailure = AudioCaptureError::unavailableInput();
            },
            "audio"},
        StageFailureCase {"ready",
            [](auto &, FakeRealtimeTranscriber &client) { client.readyAtOnce = false; },
            "websocket",
            [](FakeRealtimeTranscriber &client) { client.readyReply.resolve(refusedConnection); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppModelDictationTest, ARefusedRewriteSignsOutAndStillDeliversTheSpokenText)
{
    ASSERT_EQ(model->selectWritingStyle(u"correction"_s), std::nullopt);
    textClient->scriptedReplies.push_back(CloudTextProcessingError::unauthorized);
    driveSession(*model, DictationPhase::Kind::listening);

    finishWith(u"hello world"_s);
    processPendingEvents();

    EXPECT_EQ(inserter->inserted, std::vector {u"hello world"_s});
    EXPECT_EQ(model->accountSession().status(), QuilloAccountStatus::expired);
    EXPECT_TRUE(processEventsUntil([&] { return !keychain->token; }));
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
}

class AppModelCopyTest
    : public AppModelDictationTest
    , public ::testing::WithParamInterface<std::optional<TextInsertionError>>
{ };

// Without a parameter no field had the focus; with one, the insertion failed with it.
TEST_P(AppModelCopyTest, AResultWithoutAFieldOrWhoseInsertionFailedGoesToTheCopyPanel)
{
    const auto insertion = GetParam();
    inserter->hasField = insertion.has_value();
    inserter->insertionFailure = insertion;
    driveSession(*model, DictationPhase::Kind::listening);
    voiceBar.clear();

    finishWith(u"hello"_s);

    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].result.text, u"hello"_s);
    EXPECT_EQ(copied[0].deliveryFailureMessage,
        insertion ? std::optional(localizedDescription(*insertion)) : std::nullopt);
    EXPECT_EQ(copied[0].historySaveResult, HistorySaveResult::persisted);
    EXPECT_EQ(lines(u"dictation_delivery"), QStringList {u"dictation_delivery outcome=copy"_s});
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_EQ(voiceBar, std::vector {false});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AppModelCopyTest,
    ::testing::Values(std::nullopt, std::optional(TextInsertionError::targetChanged)));

// Whether settings may change is told once when a session starts and once when everything of it
// has ended: the copy hand-off, whose tasks end after the phase is back to idle; a failure, whose
// shown phase allows changes while the session is already gone; and a provisional recording alone.
TEST_F(AppModelDictationTest, TheSettingsLockIsToldWhenItReallyChanges)
{
    enum class End { copy, failure, provisionalCancelled };
    struct Case
    {
        const char *name;
        End end;
        DictationPhase::Kind phaseAfter;
    };
    const Case cases[] {
        {"copy", End::copy, DictationPhase::Kind::idle},
        {"failure while listening", End::failure, DictationPhase::Kind::failed},
        {"provisional recording cancelled", End::provisionalCancelled, DictationPhase::Kind::idle},
    };
    inserter->hasField = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> told;
        const auto connection = QObject::connect(model.get(), &AppModel::canChangeSettingsChanged,
            model.get(), [&] { told.push_back(model->canChangeSettings()); });

        if (c.end == End::provisionalCancelled) {
            Q_EMIT hotKeys->provisionalShortcutBegan(1.0);
            ASSERT_TRUE(processEventsUntil([&] { return recordingStartup() != nullptr; }));
        } else {
            driveSession(*model, DictationPhase::Kind::listening);
        }
        EXPECT_EQ(told, std::vector {false});
        switch (c.end) {
        case End::copy:
            finishWith(u"hello"_s);
            ASSERT_EQ(copied.size(), 1u);
            break;
        case End::failure:
            client().fail(SonioxClientError::timedOut());
            processPendingEvents();
            break;
        case End::provisionalCancelled:
            Q_EMIT hotKeys->provisionalShortcutCancelled();
            processPendingEvents();
            break;
        }
        EXPECT_EQ(model->dictationState().phase().kind(), c.phaseAfter);
        EXPECT_EQ(told, (std::vector {false, true}));
        EXPECT_TRUE(model->canChangeSettings());
        QObject::disconnect(connection);
        // Back to idle for the next case.
        clock.advance(3s);
        processPendingEvents();
    }
}

// What is said for a password field is shown for copying, and kept nowhere: no history entry, no
// recording, whether the recording started with the press or with the session.
TEST_F(AppModelDictationTest, ADictationForAPasswordFieldIsOnlyShownForCopying)
{
    historyStore->cloudBacked = true;
    inserter->hasField = false;
    inserter->refusedAsSecure = true;
    for (const bool provisional : {false, true}) {
        SCOPED_TRACE(provisional ? "claimed provisional recording" : "recording of the session");
        copied.clear();
        archives.made.clear();
        if (provisional) {
            prepareRecordingStartup(*model);
            processPendingEvents();
            capture->deliver({QByteArray(640, 'a'), 0.5});
        }
        driveSession(*model, DictationPhase::Kind::listening);
        capture->deliver({QByteArray(640, 'b'), 0.5});
        finishWith(u"hunter2"_s);

        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].result.text, u"hunter2"_s);
        EXPECT_EQ(copied[0].historySaveResult, HistorySaveResult::ignored);
        EXPECT_TRUE(historyStore->cloudRecords.empty());
        EXPECT_TRUE(historyStore->localRecords.empty());
        ASSERT_EQ(archives.made.size(), 1u);
        EXPECT_EQ(archives.made[0]->state(), FakeRecordingArchive::State::disabled);
        EXPECT_EQ(archives.made[0]->wasFileDeleted(), provisional);
    }

    // A failed speech session for a password field keeps no failed entry either.
    driveSession(*model, DictationPhase::Kind::listening);
    clock.advance(3s);
    client().fail(SonioxClientError::timedOut());
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase().kind(), DictationPhase::Kind::failed);
    EXPECT_TRUE(historyStore->cloudRecords.empty());

    // The next dictation into an ordinary field is kept again.
    clock.advance(3s);
    inserter->hasField = true;
    inserter->refusedAsSecure = false;
    driveSession(*model, DictationPhase::Kind::listening);
    finishWith(u"hello"_s);
    EXPECT_EQ(historyStore->cloudRecords.size(), 1u);
}

TEST_F(AppModelDictationTest, AHeldShortcutLetGoWhileConnectingFinishesOnceListening)
{
    preferences.seed(u"dictationPressAndHoldEnabled"_s, true);
    model = makeModel();
    startSignedIn(*model);

    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 10.0);
    ASSERT_TRUE(processEventsUntil([&] {
        return model->dictationState().phase().kind() == DictationPhase::Kind::connecting;
    }));
    // The recording starts on turns after the phase changed; were the clock moved before it
    // runs, the recording would be too short. Settled, it runs and the start waits for its key.
    processPendingEvents();
    ASSERT_TRUE(capture->isRunning());
    ASSERT_TRUE(leaseManager->lease.isWaiting());
    Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 10.6);
    clock.advance(1s);
    leaseManager->lease.resolve(lease());

    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::finishing; }));
    EXPECT_EQ(lines(u"dictation_initialization").size(), 1);
}

TEST_F(AppModelDictationTest, AShortPressWhileConnectingKeepsListeningUntilTheNextPress)
{
    preferences.seed(u"dictationPressAndHoldEnabled"_s, true);
    model = makeModel();
    startSignedIn(*model);
    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 10.0);
    Q_EMIT hotKeys->shortcutReleased(ShortcutAction::dictation, 10.3);
    leaseManager->lease.resolve(lease());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::listening; }));
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());

    // The translation shortcut ends a running dictation too.
    clock.advance(1s);
    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::translation, 12.0);
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::finishing());
}

TEST_F(AppModelDictationTest, AnEscapeWhileTheKeyIsLeasedEndsTheStartQuietly)
{
    driveSession(*model, DictationPhase::Kind::connecting);
    voiceBar.clear();

    hotKeys->disconnect();
    dictation->cancel();
    processPendingEvents();

    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
    EXPECT_TRUE(clients.made[0]->isClosed());
    EXPECT_EQ(voiceBar, std::vector {false});
    const auto cancelled = lines(u"dictation_initialization_cancelled");
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(cancelled[0].contains(u"stage=speech_authorization"));
    EXPECT_TRUE(lines(u"dictation_initialization_failed").isEmpty());
}

// A press right at launch, while the account still counts as signed in from the stored token:
// the restore's check begins before the start reaches its speech key, so the start waits for the
// verdict, and goes on with the renewed token once the restore confirms the account.
TEST_F(AppModelDictationTest, ARestoreThatConfirmsTheAccountLetsAStartWaitingForItGoOn)
{
    model->start();
    model->startDictation(ShortcutAction::dictation);
    ASSERT_TRUE(processEventsUntil([&] {
        return accountClient->refreshReply.isWaiting()
            && model->dictationState().phase() == DictationPhase::connecting();
    }));
    processPendingEvents();
    EXPECT_EQ(leaseManager->consumes, 0);

    accountClient->refreshReply.resolve(accountSession(u"fresh-token"_s, u"Ada"_s));
    ASSERT_TRUE(processEventsUntil([&] { return leaseManager->lease.isWaiting(); }));
    EXPECT_TRUE(leaseManager->authToken == u"fresh-token"_s);
    EXPECT_TRUE(sessions->snapshot()->authToken == u"fresh-token"_s);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::connecting());

    leaseManager->lease.resolve(lease());
    EXPECT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase() == DictationPhase::listening(); }));
    EXPECT_TRUE(lines(u"dictation_initialization_cancelled").isEmpty());
    EXPECT_EQ(lines(u"dictation_initialization").size(), 1);
}

// The model with the real speech lease manager, over the backend's speech-key route in memory.
class AppModelSpeechKeyTest : public AppModelDictationTest
{
protected:
    void adjustServices(AppModel::Services &services) override
    {
        services.speechLeaseManager
            = std::make_shared<SpeechSessionLeaseManager>(speechRoute, clock);
    }

    std::shared_ptr<FakeSpeechSessionAuthorizer> speechRoute
        = std::make_shared<FakeSpeechSessionAuthorizer>();
};

// A launch whose restore signs the account in asks the backend for no speech key, however long
// the program then waits: the first dictation asks, with the account's renewed token.
TEST_F(AppModelSpeechKeyTest, NoSpeechKeyIsAskedForBeforeTheFirstDictation)
{
    startSignedIn(*model);
    clock.advance(10min);
    processPendingEvents();
    EXPECT_TRUE(speechRoute->requests.empty());

    speechRoute->scriptedReplies.push_back(SpeechSessionLease {u"speech-key"_s,
        clock.now().addSecs(3600), SpeechSessionLease::requiredMaxSessionDurationSeconds});
    model->startDictation(ShortcutAction::dictation);
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase() == DictationPhase::listening(); }));
    ASSERT_FALSE(speechRoute->requests.empty());
    EXPECT_TRUE(speechRoute->requests.front().sessionToken == u"fresh-token"_s);
    EXPECT_TRUE(client().connectedKey == u"speech-key"_s);
}

// A quit while a dictation's text is still on its way keeps the entry with the text known by then:
// the words as heard when the speech service's final transcript or the rewrite never comes, the
// processed text when the insertion never ends. A rewrite that failed has saved its entry before
// the quit, which leaves it alone.
TEST_F(AppModelDictationTest, AQuitDuringAFinishKeepsTheEntryWithTheTextKnownByThen)
{
    enum class Stall { finalTranscript, rewriteHangs, rewriteFails, insertionHangs };
    using Op = TextProcessingOperation;
    using Outcome = TextProcessingOutcome;
    const struct
    {
        const char *name;
        Stall stall;
        ShortcutAction action;
        bool cloud;
        QString text;
        Op operation;
        Outcome outcome;
    } cases[] = {
        {"the final transcript never comes", Stall::finalTranscript, ShortcutAction::dictation,
            false, u"hello world"_s, Op::correction, Outcome::cleanupFallback},
        {"the final translation never comes", Stall::finalTranscript, ShortcutAction::translation,
            true, u"hello world"_s, Op::translation, Outcome::translationFailed},
        {"the rewrite never answers", Stall::rewriteHangs, ShortcutAction::dictation, false,
            u"hello world"_s, Op::correction, Outcome::cleanupFallback},
        {"the rewrite never answers, with the account", Stall::rewriteHangs,
            ShortcutAction::dictation, true, u"hello world"_s, Op::correction,
            Outcome::cleanupFallback},
        {"the rewrite fails", Stall::rewriteFails, ShortcutAction::dictation, false,
            u"hello world"_s, Op::correction, Outcome::cleanupFallback},
        {"the insertion never ends", Stall::insertionHangs, ShortcutAction::dictation, true,
            u"Hello, world"_s, Op::correction, Outcome::success},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model = makeModel();
        ASSERT_EQ(model->selectWritingStyle(u"correction"_s), std::nullopt);
        model->setRemoveTrailingPeriod(true);
        historyStore->cloudBacked = c.cloud;
        historyStore->localRecords.clear();
        historyStore->cloudRecords.clear();
        inserter->holdsInsertion = c.stall == Stall::insertionHangs;
        if (c.stall == Stall::rewriteFails)
            textClient->scriptedReplies.push_back(CloudTextProcessingError::network);
        if (c.stall == Stall::insertionHangs)
            textClient->scriptedReplies.push_back(u"Hello, world."_s);

        const QUuid id = driveSession(*model, DictationPhase::Kind::listening, c.action);
        if (c.stall == Stall::finalTranscript) {
            client().emitTranscript(u" hello world. "_s);
            clock.advance(1s);
            model->finishDictation();
            processPendingEvents();
        } else {
            finishWith(u" hello world. "_s);
        }
        EXPECT_EQ(model->dictationState().phase(),
            c.stall == Stall::rewriteFails ? DictationPhase::inserted()
                                           : DictationPhase::finishing());

        model->prepareForTermination();
        processPendingEvents();

        const auto &entries = c.cloud ? historyStore->cloudRecords : historyStore->localRecords;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].sessionID, id);
        EXPECT_EQ(entries[0].text, c.text);
        EXPECT_EQ(entries[0].metadata.operation, c.operation);
        EXPECT_EQ(entries[0].metadata.outcome, c.outcome);
        EXPECT_EQ(entries[0].sourceApplication, u"Text Editor"_s);
        if (c.cloud) {
            EXPECT_EQ(entries[0].sourceText, u"hello world."_s);
            EXPECT_FALSE(entries[0].failed);
        }
        inserter->holdsInsertion = false;
    }
}

// An insertion that ends after a quit has saved its dictation's entry leaves that entry its
// recording: the file stays, and the entry references it.
TEST_F(AppModelDictationTest, AnInsertionEndingAfterTheQuitLeavesTheSavedEntryItsRecording)
{
    historyStore->cloudBacked = true;
    inserter->holdsInsertion = true;
    const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
    FakeRecordingArchive &archive = *archives.made.back();
    capture->deliver({QByteArray(640, 'a'), 0.5});
    finishWith(u"hello"_s, std::nullopt, 2s);
    ASSERT_EQ(inserter->inserted, std::vector {u"hello"_s});

    model->prepareForTermination();
    // The insertion ends within the quit's lingering second.
    inserter->insertion.resolve(std::nullopt);
    processPendingEvents();

    ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
    const CloudHistoryRecordDraft &entry = historyStore->cloudRecords[0];
    EXPECT_EQ(entry.sessionID, id);
    EXPECT_EQ(entry.text, u"hello"_s);
    ASSERT_TRUE(entry.archive);
    EXPECT_EQ(entry.archive->durationMS, 2000);
    EXPECT_EQ(entry.archive->bytes, 640);
    EXPECT_EQ(entry.safeError, std::nullopt);
    EXPECT_EQ(historyStore->discardedFiles, std::vector<QUrl> {});
    EXPECT_FALSE(archive.wasFileDeleted());
}

TEST_F(AppModelDictationTest, ASpeechErrorWhileListeningFailsTheSessionAndKeepsItsRecording)
{
    historyStore->cloudBacked = true;
    const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
    capture->deliver({QByteArray(640, 'a'), 0.5});
    clock.advance(3s);

    client().fail(SonioxClientError::timedOut());
    processPendingEvents();

    const QString message = localizedDescription(SonioxClientError::timedOut());
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(message));
    ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
    EXPECT_EQ(historyStore->cloudRecords[0].sessionID, id);
    EXPECT_EQ(historyStore->cloudRecords[0].safeError, HistorySafeError::speechUnavailable);
}

// A recording whose file is still being completed when its session ends (its encoder program was
// slow to start) holds back neither the text nor the end of the session; its history entry is
// written once the file is complete, and carries it.
TEST_F(AppModelDictationTest, AnEntryWaitsForItsRecordingWhileTheResultGoesOut)
{
    enum class End { inserted, copied, speechFailure };
    struct Case
    {
        const char *name;
        End end;
        DictationPhase::Kind phaseAfter;
    };
    const Case cases[] {
        {"inserted", End::inserted, DictationPhase::Kind::inserted},
        {"shown for copying", End::copied, DictationPhase::Kind::idle},
        {"speech failed", End::speechFailure, DictationPhase::Kind::failed},
    };
    historyStore->cloudBacked = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        historyStore->cloudRecords.clear();
        inserter->inserted.clear();
        copied.clear();
        inserter->hasField = c.end != End::copied;
        const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
        FakeRecordingArchive &archive = *archives.made.back();
        archive.holdsFinish = true;
        capture->deliver({QByteArray(640, 'a'), 0.5});
        if (c.end == End::speechFailure) {
            clock.advance(2s);
            client().fail(SonioxClientError::timedOut());
            processPendingEvents();
        } else {
            finishWith(u"hello"_s, std::nullopt, 2s);
        }

        EXPECT_EQ(model->dictationState().phase().kind(), c.phaseAfter);
        EXPECT_EQ(inserter->inserted,
            c.end == End::inserted ? std::vector {u"hello"_s} : std::vector<QString> {});
        EXPECT_EQ(copied.size(), c.end == End::copied ? 1u : 0u);
        ASSERT_TRUE(archive.isFinishHeld());
        EXPECT_TRUE(historyStore->cloudRecords.empty());

        archive.completeFinish();
        ASSERT_TRUE(processEventsUntil([&] { return !historyStore->cloudRecords.empty(); }));
        ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
        const CloudHistoryRecordDraft &entry = historyStore->cloudRecords[0];
        EXPECT_EQ(entry.sessionID, id);
        EXPECT_EQ(entry.failed, c.end == End::speechFailure);
        ASSERT_TRUE(entry.archive);
        EXPECT_EQ(entry.archive->durationMS, 2000);
        EXPECT_EQ(entry.archive->bytes, 640);
        EXPECT_EQ(entry.safeError,
            c.end == End::speechFailure ? std::optional(HistorySafeError::speechUnavailable)
                                        : std::nullopt);
        // Back to idle for the next case.
        clock.advance(3s);
        processPendingEvents();
    }
}

// A result shown for copying while its entry waits for the recording does not claim the entry is
// saved; what became of it is told once the save has run, failed too (signed out meanwhile).
TEST_F(AppModelDictationTest, ACopiedResultLearnsWhatBecameOfAnEntrySavedAfterIt)
{
    historyStore->cloudBacked = true;
    inserter->hasField = false;
    std::vector<std::pair<QUuid, HistorySaveResult>> settled;
    QObject::connect(model.get(), &AppModel::historySaveSettled, model.get(),
        [&](const QUuid &id, HistorySaveResult saved) { settled.emplace_back(id, saved); });
    for (const HistorySaveResult saved :
        {HistorySaveResult::persisted, HistorySaveResult::failed}) {
        SCOPED_TRACE(int(saved));
        copied.clear();
        settled.clear();
        historyStore->cloudRecords.clear();
        historyStore->cloudSaveResult = saved;
        const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
        FakeRecordingArchive &archive = *archives.made.back();
        archive.holdsFinish = true;
        capture->deliver({QByteArray(640, 'a'), 0.5});
        finishWith(u"hello"_s, std::nullopt, 2s);

        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].sessionID, id);
        EXPECT_EQ(copied[0].historySaveResult, std::nullopt);
        EXPECT_TRUE(settled.empty());

        archive.completeFinish();
        ASSERT_TRUE(processEventsUntil([&] { return !settled.empty(); }));
        EXPECT_EQ(settled, (std::vector {std::pair {id, saved}}));
        ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
        EXPECT_EQ(historyStore->cloudRecords[0].text, u"hello"_s);
        clock.advance(3s);
        processPendingEvents();
    }
}

// The real archive, whose encoder program starts only when the test lets it: a dictation ended
// before then is delivered at once, and its entry gets the whole recording once the program has
// encoded it; quitting before then keeps the entry's text without the recording and leaves no
// program running.
class AppModelSlowEncoderTest : public AppModelDictationTest
{
protected:
    void SetUp() override
    {
        AppModelDictationTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        archiveFactory
            = [this] { return std::make_shared<RecordingArchive>(folder.path(), &held.encoder()); };
        model.reset();
        dictation.reset();
        model = makeModel();
        historyStore->cloudBacked = true;
    }

    // A dictation of two seconds whose encoder program has started but is not ready; its id.
    QUuid dictateWhileTheEncoderStarts()
    {
        const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
        for (int chunk = 0; chunk < 4; ++chunk)
            capture->deliver({QByteArray(16000, '\0'), 0.5});
        EXPECT_TRUE(processEventsUntil([&] { return (program = held.started()).has_value(); }));
        finishWith(u"hello"_s, std::nullopt, 2s);
        return id;
    }
    QStringList archivedFiles() const
    {
        return QDir(folder.path() + u"/Quillo-RecordingArchive"_s).entryList(QDir::Files);
    }

    QTemporaryDir folder;
    const HeldEncoderProgram held {folder.path()};
    std::optional<pid_t> program;
};

TEST_F(AppModelSlowEncoderTest, TheEntryGetsTheWholeRecordingOnceTheEncoderHasIt)
{
    const QUuid id = dictateWhileTheEncoderStarts();
    EXPECT_EQ(inserter->inserted, std::vector {u"hello"_s});
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::inserted());
    EXPECT_TRUE(historyStore->cloudRecords.empty());

    held.open();
    ASSERT_TRUE(processEventsUntil([&] { return !historyStore->cloudRecords.empty(); }));
    const CloudHistoryRecordDraft &entry = historyStore->cloudRecords[0];
    EXPECT_EQ(entry.sessionID, id);
    EXPECT_EQ(entry.safeError, std::nullopt);
    ASSERT_TRUE(entry.archive);
    EXPECT_EQ(entry.archive->durationMS, 2000);
    QFile file(entry.archive->url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
        QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(entry.archive->bytes, bytes.size());
    EXPECT_EQ(entry.archive->sha256,
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    if (!QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty()) {
        QProcess ffprobe;
        ffprobe.start(u"ffprobe"_s,
            {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=duration_ts"_s, u"-of"_s,
                u"default=noprint_wrappers=1:nokey=1"_s, file.fileName()});
        ASSERT_TRUE(ffprobe.waitForFinished(hangLimitMsecs));
        EXPECT_EQ(ffprobe.readAllStandardOutput().trimmed(), "32000");
    }
}

TEST_F(AppModelSlowEncoderTest, QuittingKeepsTheTextOfARecordingStillBeingEncoded)
{
    const QUuid id = dictateWhileTheEncoderStarts();
    ASSERT_TRUE(program);
    EXPECT_EQ(inserter->inserted, std::vector {u"hello"_s});

    // Opens the gate only if the quit hangs waiting for the program.
    EXPECT_TRUE(quitsWithoutWaiting([&] { held.open(); }));
    processPendingEvents();
    EXPECT_TRUE(processEventsUntil([&] { return ::kill(*program, 0) != 0; }));
    EXPECT_TRUE(archivedFiles().isEmpty());
    ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
    const CloudHistoryRecordDraft &entry = historyStore->cloudRecords[0];
    EXPECT_EQ(entry.sessionID, id);
    EXPECT_EQ(entry.text, u"hello"_s);
    EXPECT_FALSE(entry.failed);
    EXPECT_EQ(entry.archive, std::nullopt);
    EXPECT_EQ(entry.safeError, HistorySafeError::audioUnavailable);
}

// An encoder program that stops taking the audio mid-recording costs the entry its audio only:
// past the program's limit the entry is saved with its text and the program is ended; a quit
// while such a program hangs, however long its limit, returns and saves the entry the same way.
TEST_F(AppModelDictationTest, AHungEncoderProgramCostsTheEntryOnlyItsAudio)
{
    historyStore->cloudBacked = true;
    for (const bool quitsWhileHung : {false, true}) {
        SCOPED_TRACE(quitsWhileHung ? "quits while it hangs" : "stays");
        const QTemporaryDir folder;
        const StandInEncoderProgram standIn(folder.path(),
            StandInEncoderProgram::Behaviour::readyThenStops,
            quitsWhileHung ? std::chrono::milliseconds(std::chrono::hours(1)) : 300ms);
        archiveFactory
            = [&] { return std::make_shared<RecordingArchive>(folder.path(), &standIn.encoder()); };
        model.reset();
        dictation.reset();
        model = makeModel();
        historyStore->cloudRecords.clear();
        inserter->inserted.clear();

        const QUuid id = driveSession(*model, DictationPhase::Kind::listening);
        // 20 s of audio: more than the program's socket holds.
        for (int chunk = 0; chunk < 40; ++chunk)
            capture->deliver({QByteArray(16000, '\0'), 0.5});
        ASSERT_TRUE(processEventsUntil([&] { return standIn.started().has_value(); }));
        finishWith(u"hello"_s, std::nullopt, 20s);
        EXPECT_EQ(inserter->inserted, std::vector {u"hello"_s});

        if (quitsWhileHung) {
            EXPECT_TRUE(quitsWithoutWaiting([&] { ::kill(*standIn.started(), SIGKILL); }));
        }
        ASSERT_TRUE(processEventsUntil([&] { return !historyStore->cloudRecords.empty(); }));
        ASSERT_EQ(historyStore->cloudRecords.size(), 1u);
        const CloudHistoryRecordDraft &entry = historyStore->cloudRecords[0];
        EXPECT_EQ(entry.sessionID, id);
        EXPECT_EQ(entry.text, u"hello"_s);
        EXPECT_EQ(entry.archive, std::nullopt);
        EXPECT_EQ(entry.safeError, HistorySafeError::audioUnavailable);
        EXPECT_TRUE(processEventsUntil([&] { return standIn.isGone(); }));
        EXPECT_TRUE(
            QDir(folder.path() + u"/Quillo-RecordingArchive"_s).entryList(QDir::Files).isEmpty());
        // The next case makes its own model with its own program.
        model.reset();
        dictation.reset();
    }
}

TEST_F(AppModelDictationTest, ANewerSessionOutlivesTheResetOfAnEarlierOne)
{
    driveSession(*model, DictationPhase::Kind::listening);
    finishWith(u"first"_s);
    ASSERT_EQ(model->dictationState().phase(), DictationPhase::inserted());

    clock.advance(500ms);
    driveSession(*model, DictationPhase::Kind::listening);
    clock.advance(1s);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());

    // Two failures 1 s apart: the second one's 2.8 s count.
    dictation->fail(u"first failure"_s);
    processPendingEvents();
    clock.advance(1s);
    dictation->fail(u"second failure"_s);
    processPendingEvents();
    clock.advance(2799ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(u"second failure"_s));
    clock.advance(1ms);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
}

TEST_F(AppModelDictationTest, TheVoiceBarFinishWaitsForTheAskConsentWhileCancelAlwaysActs)
{
    driveSession(*model, DictationPhase::Kind::listening);
    clock.advance(1s);
    presentAskConsent();
    model->finishDictationFromVoiceBar();
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::listening());

    model->cancelDictation();
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
}

TEST_F(AppModelDictationTest, TheVoiceBarFinishEndsTheHeldPressAndFinishes)
{
    preferences.seed(u"dictationPressAndHoldEnabled"_s, true);
    model = makeModel();
    startSignedIn(*model);
    Q_EMIT hotKeys->shortcutPressed(ShortcutAction::dictation, 10.0);
    leaseManager->lease.resolve(lease());
    ASSERT_TRUE(processEventsUntil(
        [&] { return model->dictationState().phase().kind() == DictationPhase::Kind::listening; }));
    clock.advance(1s);

    model->finishDictationFromVoiceBar();
    processPendingEvents();
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::finishing());
    EXPECT_EQ(dictation->shortcutGesture().pressStartedAt, std::nullopt);
}

} // namespace

} // namespace Quillo
