/*
 * Drives an AppModel with a working dictation controller from a key tap to its closing phase and
 * checks what comes out on each side. The fixture hands the road's services to the model, records
 * its phase changes, and leaves the tests to wait on the event loop for the next state. Results
 * are read from the inserter, the backend's request list, the emulator's connections and, through
 * pactl, the sound server itself. Waits run in real time, while the return to idle follows
 * road.clock, which a test advances by hand. The sound server belongs to the whole session, so the
 * tests that unplug its microphone or change its default source put them back.
 */
#include "Composition/LocalDictationRoad.h"

#include "Fakes/EventLoop.h"
#include "Fakes/FakeContacts.h"
#include "Fakes/LocalizationFixture.h"
#include "Fakes/PulseAudioTestModule.h"
#include "Fakes/RealTimeFeeder.h"
#include "Localization/L10n.h"

#include "Settings/SettingsPresentation.h"
#include "Settings/SettingsWindow/AudioPane.h"
#include "Vocabulary/VocabularyPage/PersonalVocabularyView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Last: Xlib's macros (None, Bool, KeyPress) clash with names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress

using namespace Quillo;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = DictationPhase::Kind;

const QString textProcessingRoute = u"api/quillo/v1/text/process"_s;

// Dictations from the shortcut to the inserted text with the application's real parts: the
// X11 shortcut monitor pressed through XTest, capture from the session's FIFO microphone, the
// realtime client against the speech-service emulator, and the speech lease, account and text
// clients against the development backend.
class DictationRoadDesktopTest : public LocalizationFixture
{
protected:
    void SetUp() override
    {
        keyboard = XOpenDisplay(nullptr);
        ASSERT_TRUE(keyboard);
        // With the period removed, the expected texts in the first test end without one, whichever
        // style produced them.
        ASSERT_TRUE(road.preferences.set(PreferenceKey::removeTrailingPeriod, true));

        AppModel::Services services = road.services();
        // The controller is added to `services` while they are still here; two lines on they are
        // moved into the model, so this call and the copy of inputDevices have to come first.
        dictation = addDictationRoad(services, road.dictationServices(services), false);
        inputDevices = services.inputDevices;
        model = std::make_unique<AppModel>(std::move(services));
        // Connected before start(), so that no phase change of the running model escapes `phases`.
        // The model is the context object, which ends both connections with it.
        QObject::connect(&model->dictationState(), &DictationState::phaseChanged, model.get(),
            [this] { phases.push_back(model->dictationState().phase().kind()); });
        QObject::connect(model.get(), &AppModel::transcriptRequiresCopy, model.get(),
            [this](const TranscriptResultPresentation &) { ++copyHandOffs; });
        model->start();
        ASSERT_TRUE(road.waitUntilReady(*model));
        ASSERT_TRUE(model->permissions().accessibilityGranted);
    }

    // An ASSERT in SetUp may have stopped it half way, hence the null checks. The model is told to
    // end and the events this leaves behind are run while it still exists; only then is it
    // destroyed, with the road it was built on still alive.
    void TearDown() override
    {
        if (model)
            model->prepareForTermination();
        processPendingEvents();
        model.reset();
        if (keyboard)
            XCloseDisplay(keyboard);
        LocalizationFixture::TearDown();
    }

    // Right Ctrl alone, pressed and released: the default dictation shortcut.
    void tapRightControl()
    {
        // The key code depends on the X server's keyboard map, so it is looked up from the key
        // symbol.
        const KeyCode key = XKeysymToKeycode(keyboard, XK_Control_R);
        XTestFakeKeyEvent(keyboard, key, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, key, False, CurrentTime);
        // Xlib only queues the two key events. Nothing else here uses this connection regularly,
        // so without the flush the tap could stay in the client's buffer.
        XFlush(keyboard);
    }

    // Checks the phase of the moment, so it is true at once when the model is already there. A
    // phase that was passed through can be checked only in `phases`.
    bool reach(Kind kind)
    {
        return processEventsUntil([&] { return model->dictationState().phase().kind() == kind; });
    }

    qsizetype textProcessingRequests() const
    {
        // Counts what the backend has recorded since its list was last cleared, so a test clears
        // the list before the dictation it wants to measure.
        qsizetype count = 0;
        for (const BackendRequest &request : road.backend().requests())
            count += request.path == textProcessingRoute ? 1 : 0;
        return count;
    }

    // Starts a dictation and cancels it once listening; the start request the speech service
    // received for it.
    std::optional<nlohmann::json> startRequestOfADictation()
    {
        // Taken before the tap, since an earlier dictation leaves its own connection at the back
        // of the list. With one connection before, only a list of two or more can hold the new
        // request.
        const auto connections = road.speechService().connections().size();
        tapRightControl();
        if (!reach(Kind::listening))
            return std::nullopt;
        // A connection can be listed before its start request has arrived, so both are waited for.
        const bool received = processEventsUntil([&] {
            const auto all = road.speechService().connections();
            return all.size() > connections && all.back().startRequest;
        });
        // Cancelled whether or not the request came, so that the next dictation of the test starts
        // from idle.
        model->cancelDictation();
        reach(Kind::idle);
        if (!received)
            return std::nullopt;
        return road.speechService().connections().back().startRequest;
    }

    bool vocabularySettled() const
    {
        // An added term counts as settled only when neither the change nor a refresh is still
        // running. False means the wait ran out.
        return processEventsUntil([&] {
            return road.vocabulary->hasLoaded() && !road.vocabulary->isRefreshing()
                && !road.vocabulary->isMutating();
        });
    }

    // Declared first and so destroyed last: the controller that `dictation` still holds after
    // TearDown goes before the road whose services it was made with.
    LocalDictationRoad road;
    Display *keyboard = nullptr;
    std::shared_ptr<AudioInputDeviceManaging> inputDevices;
    std::unique_ptr<AppModel> model;
    // Lets a test press the shortcut by a direct call on this thread, without the X server in
    // between.
    std::shared_ptr<DictationController> dictation;
    std::vector<Kind> phases;
    int copyHandOffs = 0;
};

TEST_F(DictationRoadDesktopTest, TheShortcutDictatesIntoTheFieldInTheWritingStyleAndReturnsToIdle)
{
    // One row is one dictation: the style to choose, the text that must be inserted, and how many
    // rewrite requests the backend must see for it.
    struct Case
    {
        const char *style;
        QString inserted;
        qsizetype rewrites;
    };
    const Case cases[] = {
        // The speech service's transcript as it came, without its final period.
        {"direct", u"hello from the road"_s, 0},
        // The backend's rewrite of it, without its final period.
        {"correction", u"Hello from the road"_s, 1},
    };
    const QByteArray speech = spokenEnglish(u"Hello from the road."_s, 16000);
    // At 16000 samples a second and two bytes a sample, this asks for more than one second of
    // speech.
    ASSERT_GT(speech.size(), 16000 * 2);

    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.style);
        ASSERT_FALSE(model->selectWritingStyle(QString::fromLatin1(testCase.style)));
        // All cases share one model, inserter and backend, so what the previous case left is
        // cleared before the exact comparisons below.
        phases.clear();
        road.inserter->inserted.clear();
        road.backend().clearRequests();

        tapRightControl();
        ASSERT_TRUE(reach(Kind::listening));
        {
            RealTimeFeeder feeder(qEnvironmentVariable("PULSE_MIC_FIFO"), speech, 16000);
            ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
            EXPECT_TRUE(feeder.succeeded());
        }
        // The emulator heard the captured audio: its first words are shown while listening.
        ASSERT_TRUE(processEventsUntil(
            [&] { return model->dictationState().transcript().startsWith(u"hello"_s); }));
        // Capture, the start cue, the device watch and the output control share one client.
        EXPECT_EQ(PulseAudioTestModule::clientsOfProcess(QCoreApplication::applicationPid()), 1);
        // The recording lasted long enough, as the model's clock counts it.
        road.clock.advance(1s);

        tapRightControl();
        ASSERT_TRUE(reach(Kind::inserted));
        // The whole list is compared, so a second insertion of the same text would fail as well.
        EXPECT_EQ(road.inserter->inserted, std::vector<QString> {testCase.inserted});
        EXPECT_EQ(textProcessingRequests(), testCase.rewrites);

        // The return to idle is timed from the next turn.
        processPendingEvents();
        // Pins the delay to 850 ms: after 849 ms the phase is still inserted, and one more
        // millisecond brings idle. Events are run after each step, so that a timer that is due
        // gets its turn before the phase is read.
        road.clock.advance(849ms);
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase().kind(), Kind::inserted);
        road.clock.advance(1ms);
        processPendingEvents();
        EXPECT_EQ(model->dictationState().phase().kind(), Kind::idle);
        // The full order is compared, which also shows the short connecting and finishing phases
        // and rules out a repeated or additional one.
        EXPECT_EQ(phases,
            (std::vector {
                Kind::connecting, Kind::listening, Kind::finishing, Kind::inserted, Kind::idle}));
    }
    EXPECT_EQ(copyHandOffs, 0);
}

TEST_F(DictationRoadDesktopTest, APressReturnsWhileTheSoundServerCannotAnswerAndStartsOnceItDoes)
{
    // pactl has a connection of its own, so it gets an answer even while this process's libpulse
    // loop is held. Output without "yes" counts as not muted.
    const auto sinkMuted = [] {
        return PulseAudioTestModule::pactl({u"get-sink-mute"_s, u"test_sink"_s}).contains(u"yes"_s);
    };
    // Starts from a sink known to be unmuted, so that the muting seen later comes from this
    // dictation.
    PulseAudioTestModule::pactl({u"set-sink-mute"_s, u"test_sink"_s, u"0"_s});
    {
        // libpulse's thread can answer nothing while the interface thread holds its loop.
        const PulseAudioConnection::Lock held(*road.soundServer);
        // Both calls run on the thread that holds the lock. If either waited for the server's
        // answer, it would never return and the test would hang here.
        dictation->beginProvisionalRecording();
        dictation->handleShortcutPressed(ShortcutAction::dictation, 1);
        processPendingEvents();
        // The device list, the muting and the stream wait for the server's answers.
        EXPECT_EQ(model->dictationState().phase().kind(), Kind::idle);
        EXPECT_FALSE(dictation->hasProvisionalRecordingStartup());
        EXPECT_FALSE(sinkMuted());
    }
    // The lock went with the block above, so the server's answers can arrive and the start that
    // was held up goes through.
    ASSERT_TRUE(reach(Kind::listening));
    EXPECT_TRUE(sinkMuted());

    dictation->cancel();
    ASSERT_TRUE(reach(Kind::idle));
    // The sound may come back a little after the phase is idle, so it is waited for.
    EXPECT_TRUE(processEventsUntil([&] { return !sinkMuted(); }));
}

TEST_F(DictationRoadDesktopTest, TheStoredVocabularyReachesTheSpeechServiceAsContextTerms)
{
    // The signed-in account's vocabulary, fetched at sign-in, is empty: no context is sent.
    ASSERT_TRUE(vocabularySettled());
    const auto withoutTerms = startRequestOfADictation();
    ASSERT_TRUE(withoutTerms);
    // With no terms the key itself is left out, not sent with an empty list.
    EXPECT_FALSE(withoutTerms->contains("context"));

    road.vocabulary->addTerm(u"Orbit"_s);
    ASSERT_TRUE(vocabularySettled());
    // The spaces around the word must be gone in the request, which is expected to hold plain
    // "Quillo". Each term is settled before the next step, so the two are stored in the order the
    // expected array has.
    road.vocabulary->addTerm(u"  Quillo "_s);
    ASSERT_TRUE(vocabularySettled());
    ASSERT_EQ(road.vocabulary->error(), std::nullopt);

    const auto withTerms = startRequestOfADictation();
    ASSERT_TRUE(withTerms);
    // value() gives a null json when the key is absent, so a missing context fails the comparison
    // and does not throw. The braces build {"terms": ["Orbit", "Quillo"]}.
    EXPECT_EQ(withTerms->value("context", nlohmann::json()),
        (nlohmann::json {{"terms", {"Orbit", "Quillo"}}}));
}

// The sources of the session's sound server, as "index name" pairs by name.
QString sourceIndex(const QString &name)
{
    // pactl's short list has one source a line with tabs between the fields, index first and name
    // second: a line opening "7", tab, "test_mic" gives "7" for test_mic. The name must match
    // whole. The result is empty when no source has it.
    const QStringList lines
        = PulseAudioTestModule::pactl({u"list"_s, u"short"_s, u"sources"_s}).split(u'\n');
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        // The output's closing line break leaves an empty last line with a single field, which
        // this check passes over.
        if (fields.size() > 1 && fields[1] == name)
            return fields[0];
    }
    return {};
}

// The sources that record streams are attached to.
QStringList recordedSources()
{
    // The second field of a record stream is the index of its source, comparable with
    // sourceIndex(). Streams of every client are listed, and a source appears once for each of its
    // streams, so equality with one index also means there is exactly one stream.
    QStringList sources;
    const QStringList lines
        = PulseAudioTestModule::pactl({u"list"_s, u"short"_s, u"source-outputs"_s}).split(u'\n');
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1)
            sources.append(fields[1]);
    }
    return sources;
}

TEST_F(DictationRoadDesktopTest, AMicrophoneChosenOnTheAudioPaneRecordsTheNextDictation)
{
    // Declared before the module, so the folder with the FIFO is removed only after the module
    // object is gone.
    QTemporaryDir folder(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/quillo-second-mic-XXXXXX"_s);
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(u"mic.fifo"_s);
    const QString name = u"quillo_test_second_mic"_s;
    PulseAudioTestModule secondMicrophone(u"module-pipe-source"_s,
        {u"source_name="_s + name, u"file="_s + fifo, u"format=s16le"_s, u"rate=16000"_s,
            u"channels=1"_s});
    ASSERT_TRUE(secondMicrophone.isLoaded());
    const QString index = sourceIndex(name);
    ASSERT_FALSE(index.isEmpty());

    SettingsPresentation presentation;
    AudioPane pane(*model, *inputDevices, presentation);
    pane.show();
    QComboBox &picker = *pane.microphonePicker();
    // findData() gives -1 for a missing entry, and row 0 does not count either: the new microphone
    // has to appear below the first row.
    ASSERT_TRUE(processEventsUntil([&] { return picker.findData(name) > 0; }));
    const int choice = picker.findData(name);
    picker.setCurrentIndex(choice);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand.
    Q_EMIT picker.activated(choice);
    EXPECT_EQ(inputDevices->selectedUID(), name);
    EXPECT_TRUE(model->settingsMessage().isSuccess);
    pane.hide();

    tapRightControl();
    ASSERT_TRUE(reach(Kind::listening));
    EXPECT_EQ(recordedSources().join(u' ').toStdString(), index.toStdString());
    {
        // Only the chosen microphone hears the speech; the session's default one stays silent.
        RealTimeFeeder feeder(fifo, spokenEnglish(u"Hello from the road."_s, 16000), 16000);
        ASSERT_TRUE(processEventsUntil([&] { return feeder.isDone(); }));
        EXPECT_TRUE(feeder.succeeded());
    }
    EXPECT_TRUE(processEventsUntil(
        [&] { return model->dictationState().transcript().startsWith(u"hello"_s); }));
    model->cancelDictation();
    EXPECT_TRUE(reach(Kind::idle));
}

TEST_F(DictationRoadDesktopTest, ATermAddedOnTheVocabularyPageIsContextAtTheNextDictation)
{
    ASSERT_TRUE(vocabularySettled());
    ManualClock clock;
    FakePrivacySettingsOpener privacySettings;
    PersonalVocabularyView page(
        {*road.vocabulary, std::make_shared<FakeContacts>(), privacySettings, clock});
    page.show();
    ASSERT_TRUE(vocabularySettled());
    auto *field = page.findChild<QLineEdit *>(u"vocabulary.add.field"_s);
    field->setText(u"Kiruna"_s);
    // QEvent::KeyPress can be named here only because the Xlib macro of that name is undefined
    // after the includes. The event goes straight to the field, so the window needs no keyboard
    // focus.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &returnKey);
    // The emptied field is the sign that the page took the term; the error is read only after it.
    ASSERT_TRUE(processEventsUntil([&] { return field->text().isEmpty(); }));
    ASSERT_EQ(road.vocabulary->error(), std::nullopt);

    const auto request = startRequestOfADictation();
    ASSERT_TRUE(request);
    EXPECT_EQ(
        request->value("context", nlohmann::json()), (nlohmann::json {{"terms", {"Kiruna"}}}));
}

// The session's microphone, unplugged for one test and plugged in again (as the session's
// default) when the object goes.
class SessionMicrophoneUnplugged final
{
public:
    SessionMicrophoneUnplugged()
    {
        // Looks for the loaded module whose arguments name the session's microphone. When there is
        // none, `arguments` stays empty, isUnplugged() is false and the destructor has nothing to
        // restore.
        const QStringList lines
            = PulseAudioTestModule::pactl({u"list"_s, u"short"_s, u"modules"_s}).split(u'\n');
        for (const QString &line : lines) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() > 2 && fields[2].contains(u"source_name="_s + sessionMicrophone)) {
                // Kept before the unloading, because the module's line is the only place these
                // arguments are read from and the destructor needs them to load the same source
                // again.
                arguments = fields[2].split(u' ', Qt::SkipEmptyParts);
                PulseAudioTestModule::pactl({u"unload-module"_s, fields[0]});
                break;
            }
        }
    }

    ~SessionMicrophoneUnplugged()
    {
        if (arguments.isEmpty())
            return;
        PulseAudioTestModule::pactl(
            QStringList {u"load-module"_s, u"module-pipe-source"_s} + arguments);
        // Addressed by name, since a module loaded again gets new indexes.
        PulseAudioTestModule::pactl({u"set-default-source"_s, sessionMicrophone});
    }

    // A copy would load the microphone a second time when it is destroyed.
    SessionMicrophoneUnplugged(const SessionMicrophoneUnplugged &) = delete;
    SessionMicrophoneUnplugged &operator=(const SessionMicrophoneUnplugged &) = delete;

    bool isUnplugged() const
    {
        // Asks for both: the module was found, and the server no longer lists its source.
        return !arguments.isEmpty() && sourceIndex(sessionMicrophone).isEmpty();
    }

    static inline const QString sessionMicrophone = u"test_mic"_s;

private:
    QStringList arguments;
};

// A microphone of the test's own, fed from a FIFO nobody writes to.
class PluggedMicrophone
{
public:
    // The source's description is set to its name, so the notices and menu titles that show a
    // device's description can be compared with `name`.
    explicit PluggedMicrophone(const QString &name)
        : folder(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/quillo-plugged-mic-XXXXXX"_s)
        , module(u"module-pipe-source"_s,
              {u"source_name="_s + name, u"file="_s + folder.filePath(u"mic.fifo"_s),
                  u"format=s16le"_s, u"rate=16000"_s, u"channels=1"_s,
                  u"source_properties=device.description="_s + name})
    { }

    // Must stay above `module`, whose arguments use the folder's path and which has to go first on
    // destruction.
    QTemporaryDir folder;
    PulseAudioTestModule module;
};

bool lists(const AudioInputDeviceManaging &devices, const QString &uid)
{
    for (const AudioInputDevice &device : devices.devices()) {
        if (device.uid == uid)
            return true;
    }
    return false;
}

// With the last microphone gone the server records its output's monitor instead: the session
// ends, and nothing records the monitor.
TEST_F(DictationRoadDesktopTest, UnpluggingTheOnlyMicrophoneWhileListeningEndsTheSession)
{
    // Declared before the test's own microphone, so that one is gone by the time the session's is
    // plugged in again.
    const SessionMicrophoneUnplugged unplugged;
    ASSERT_TRUE(unplugged.isUnplugged());
    const QString name = u"quillo_test_only_mic"_s;
    PluggedMicrophone microphone(name);
    ASSERT_TRUE(microphone.module.isLoaded());
    // The device list follows the server with a delay. Tapping earlier could still find the
    // session's microphone in it, or no usable input.
    ASSERT_TRUE(processEventsUntil([&] {
        return lists(*inputDevices, name)
            && !lists(*inputDevices, SessionMicrophoneUnplugged::sessionMicrophone)
            && inputDevices->hasUsableInput();
    }));

    tapRightControl();
    ASSERT_TRUE(reach(Kind::listening));
    EXPECT_EQ(recordedSources().join(u' ').toStdString(), sourceIndex(name).toStdString());

    microphone.module.unload();
    ASSERT_TRUE(reach(Kind::failed));
    // The message is nested: the text about the failed change carries the reason, that there is no
    // input, as its argument.
    EXPECT_EQ(model->dictationState().phase().message(),
        L10n::format(
            u"error.audio.device_change_resume_failed", {L10n::string(u"error.audio.no_input")}));
    EXPECT_TRUE(processEventsUntil([] { return recordedSources().isEmpty(); }));
    EXPECT_FALSE(inputDevices->hasUsableInput());
}

// The microphone in use unplugged while another one is there, chosen or the system default: the
// recording goes on with the other one, and the notice names the removed one or the new one.
TEST_F(DictationRoadDesktopTest, UnpluggingTheMicrophoneInUseMovesTheRecordingToTheOtherOne)
{
    const QString name = u"quillo_test_unplugged_mic"_s;
    const QString other = SessionMicrophoneUnplugged::sessionMicrophone;
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen microphone" : "system default microphone");
        PluggedMicrophone microphone(name);
        ASSERT_TRUE(microphone.module.isLoaded());
        ASSERT_TRUE(processEventsUntil([&] { return lists(*inputDevices, name); }));
        if (chosen) {
            model->selectMicrophone(name);
            ASSERT_EQ(inputDevices->selectedUID(), name);
        } else {
            // No identifier means following the system default, which the next line moves to the
            // plugged microphone.
            model->selectMicrophone(std::nullopt);
            PulseAudioTestModule::pactl({u"set-default-source"_s, name});
            // The menu title shows when the application has learned of the new default. A tap
            // before that could record from the old one.
            ASSERT_TRUE(processEventsUntil([&] {
                return inputDevices->microphoneMenuTitle()
                    == L10n::format(u"menu.microphone.system_default_with_device", {name});
            }));
        }

        tapRightControl();
        ASSERT_TRUE(reach(Kind::listening));
        EXPECT_EQ(recordedSources().join(u' ').toStdString(), sourceIndex(name).toStdString());

        microphone.module.unload();
        const QStringList otherOnly {sourceIndex(other)};
        // Compared as a whole list: one stream on the session's microphone, with none left over
        // from the removed one.
        EXPECT_TRUE(processEventsUntil([&] { return recordedSources() == otherOnly; }));
        const AudioNotices &notices = model->audioNotices();
        if (chosen) {
            ASSERT_TRUE(
                processEventsUntil([&] { return notices.audioDeviceNotice().has_value(); }));
            EXPECT_EQ(notices.audioDeviceNotice(),
                L10n::format(u"audio.notice.selected_device_removed", {name}));
        } else {
            const QString expected = L10n::format(u"audio.source.automatic", {u"TestMic"_s});
            EXPECT_TRUE(
                processEventsUntil([&] { return notices.microphoneSourceNotice() == expected; }));
            // Nothing the user had chosen was lost in this case, so only the source notice
            // appears.
            EXPECT_FALSE(notices.audioDeviceNotice());
        }
        EXPECT_EQ(model->dictationState().phase().kind(), Kind::listening);
        model->cancelDictation();
        EXPECT_TRUE(reach(Kind::idle));
        // In the first round the default was the microphone that is now unloaded, so the session's
        // own is named again for the next round and the tests that follow.
        PulseAudioTestModule::pactl({u"set-default-source"_s, other});
    }
}

} // namespace
