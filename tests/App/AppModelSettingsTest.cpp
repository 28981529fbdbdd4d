/*
 * Tests how AppModel accepts, refuses, stores and publishes changes to the user's settings:
 * preferences, microphone, shortcuts, writing styles and interface language. The tests usually
 * seed the fixture's fake preferences, build a model from them, issue a command, then compare the
 * model's published values with what the fakes recorded. The fakes belong to the fixture and are
 * shared by the models one test builds, so a second model can read back what the first one stored.
 * Seeding has to come before makeModel(), because the stored choices are already visible on a
 * model that has not been started. The largest test crosses a table of busy situations with a
 * table of commands to show that a refusal leaves no trace.
 */
#include "App/AppModel.h"

#include "App/PreferenceChange.h"
#include "Dictation/RecordingStartupContext.h"
#include "Fakes/AppModelFixture.h"
#include "Localization/L10n.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace Quillo {

using namespace Qt::StringLiterals;

namespace {

// Counts the announcements of one published value.
class ChangeCounter
{
public:
    // The lambda captures this counter's address, so the object must stay where it was built; that
    // is why copying is deleted.
    ChangeCounter(AppModel *model, void (AppModel::*changed)())
        : connection(QObject::connect(model, changed, model, [this] { ++emitted; }))
    { }
    // The model is the connection's context object and can outlive the counter. Without this
    // disconnect a later signal would increment a counter that no longer exists.
    ~ChangeCounter() { QObject::disconnect(connection); }
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;

    int count() const { return emitted; }

private:
    // Declared before the connection so that the count is initialised before a signal can reach
    // the lambda.
    int emitted = 0;
    QMetaObject::Connection connection;
};

// Stands for a view that redraws for one of the preferences.
class RedrawCounter : public QObject
{
public:
    // Takes no arguments and compares nothing, so the count shows how often
    // connectPreferenceChange() decided that its field had changed.
    void redraw() { ++count; }

    int count = 0;
};

} // namespace

// Puts the model in the situations a dictation, an Ask session or the consent alert create.
class AppModelSettingsTest : public AppModelFixture
{
protected:
    using Situation = std::function<void(AppModelSettingsTest &, AppModel &)>;

    // Puts the session straight into the model, so the caller gets a signed-in account without
    // waiting for an account reply.
    static void signIn(AppModel &model)
    {
        model.applyAccountSession(QuilloAccountSession {u"token"_s, u"user1234567890a"_s,
                                      u"ada@example.com"_s, true, u"Ada"_s, u"A"_s},
            QuilloAccountStatus::signedIn, false);
    }
    // A start from the status menu waits before its first stage: its task exists, the phase is
    // still idle.
    void runStartTask(AppModel &model) const
    {
        // The helper signs in first and then takes the status menu's route, so that a real start
        // task is created instead of a phase being set by hand.
        signIn(model);
        model.performStatusMenuAction(StatusMenuAction::start(ShortcutAction::dictation));
        ASSERT_TRUE(dictation->hasRunningTasks());
    }
    // A finishing session waits for its final transcript in its stop task.
    static void runStopTask(AppModelSettingsTest &test, AppModel &model)
    {
        // Stores the same token that the refresh reply and signIn() use, so the account looks
        // alike whichever way the restore ends.
        test.keychain->token = u"token"_s;
        // The launch's restore ends first, whatever the keyring held when it read it: a start
        // during its check would wait for its verdict.
        const auto restoring = [&] { return model.accountSession().isRunningOperation(); };
        // Waits for either outcome: the restore has ended, or it is waiting for the refresh reply.
        // Waiting for the end alone would stall in the second case, because that reply is given by
        // the lines below.
        ASSERT_TRUE(processEventsUntil(
            [&] { return !restoring() || test.accountClient->refreshReply.isWaiting(); }));
        // Resolved only if a request is really pending; a restore that ended without asking has
        // nothing to answer.
        if (test.accountClient->refreshReply.isWaiting())
            test.accountClient->refreshReply.resolve(accountSession(u"token"_s, u"Ada"_s));
        // Resolving the reply does not by itself finish the operation, so events are processed
        // again until the restore is over.
        ASSERT_TRUE(processEventsUntil([&] { return !restoring(); }));
        // Applied after the restore, so that its result cannot replace this session before the
        // dictation is driven on.
        signIn(model);
        // Drives a session up to finishing rather than just setting the phase, because the stop
        // task checked below is what this situation is about.
        test.driveSession(model, DictationPhase::Kind::finishing);
        ASSERT_TRUE(test.dictation->hasRunningTasks());
    }

    // Every situation in which the user's choices must not change.
    static std::vector<std::pair<const char *, Situation>> busySituations()
    {
        // The first three entries set nothing but the phase. The others reach the busy state by a
        // task, a session, a recording start-up, an alert or termination, so a check that looked
        // at the phase alone would let commands through.
        return {
            {"connecting",
                [](auto &test, AppModel &) { test.setPhase(DictationPhase::connecting()); }},
            {"listening",
                [](auto &test, AppModel &) { test.setPhase(DictationPhase::listening()); }},
            {"finishing",
                [](auto &test, AppModel &) { test.setPhase(DictationPhase::finishing()); }},
            {"start task", [](auto &test, AppModel &m) { test.runStartTask(m); }},
            {"stop task", [](auto &test, AppModel &m) { runStopTask(test, m); }},
            {"current session",
                [](AppModelSettingsTest &test, AppModel &) {
                    // Begins a session without touching the phase, so the refusal has to come from
                    // the session's existence.
                    ASSERT_TRUE(test.sessions->begin({}, ShortcutAction::dictation));
                }},
            {"provisional recording start-up",
                [](auto &test, AppModel &m) { (void)test.prepareRecordingStartup(m); }},
            {"Ask consent alert", [](auto &test, AppModel &) { test.presentAskConsent(); }},
            {"terminating", [](auto &, AppModel &m) { m.prepareForTermination(); }},
        };
    }

    // Builds a shortcut that has a key. Shortcuts made of modifiers alone are written out in the
    // tests with std::nullopt as their key code.
    static GlobalShortcut key(quint16 keyCode, ShortcutModifiers modifiers)
    {
        return {keyCode, modifiers, std::nullopt};
    }

    // Call this before makeModel(); the tests expect the seeded lists on the model as soon as it
    // is built.
    void storeShortcuts(const ActionShortcuts &shortcuts)
    {
        preferences.seed(u"actionShortcuts"_s, shortcuts.toJson());
    }
    // Gives no value both when nothing is stored and when the stored data cannot be parsed.
    // Comparing the result with a model's shortcuts then fails in either case, so a missing write
    // cannot pass as a match.
    std::optional<ActionShortcuts> storedShortcuts() const
    {
        const auto data = preferences.data(u"actionShortcuts");
        return data ? ActionShortcuts::fromJson(*data) : std::nullopt;
    }
    // Works like storedShortcuts(): absent or unreadable data compares unequal to any real set of
    // styles.
    std::optional<WritingStylePreferences> storedWritingStyles() const
    {
        const auto data = preferences.data(u"dictationWritingStyles");
        return data ? WritingStylePreferences::fromJson(*data) : std::nullopt;
    }

    // Looks the expected text up by key at the time of the check, so the tests depend on which
    // message is shown and not on its wording or language.
    static void expectMessage(const AppModel &model, QStringView key, bool isSuccess)
    {
        EXPECT_EQ(model.settingsMessage().text, std::optional<QString>(L10n::string(key)));
        EXPECT_EQ(model.settingsMessage().isSuccess, isSuccess);
    }

    static constexpr quint16 kKey = 40;
    // This code and the next one are refused even with Command held: 53 as reserved, 55 because it
    // is itself a modifier key. The refusal test pairs both with Command to rule out a missing
    // modifier as the reason.
    static constexpr quint16 escapeKey = 53;
    static constexpr quint16 commandKey = 55;
    // Carries no side flag and so stands for Shift on either side. The two constants below add a
    // side to it; they differ from each other, but this one counts as a duplicate of Left Shift
    // with the same key.
    static const inline ShortcutModifiers fnShift
        = ShortcutModifiers::function | ShortcutModifiers::shift;
    static const inline ShortcutModifiers fnLeftShift = fnShift | ShortcutModifiers::leftShift;
    static const inline ShortcutModifiers fnRightShift = fnShift | ShortcutModifiers::rightShift;
};

namespace {

// One settings command as the table runs it, with how a refusal shows: a message key, the
// `busy` error, or nothing at all.
struct Command
{
    const char *label;
    // Commands that report no writing style error return an empty optional, so one signature
    // serves the whole table. Those that return a bool check it inside the lambda.
    std::function<std::optional<WritingStyleError>(AppModel &)> run;
    // Without a value the settings message must stay as it was, which covers both the silent
    // refusals and those reported through the returned error.
    std::optional<QString> refusalKey;
    bool refusedWithBusy = false;
};

std::vector<Command> allCommands()
{
    // The arguments differ from the state the test starts with, for example duck against mute and
    // German against English. Had they been equal, an accepted command would leave the same values
    // as a refused one.
    return {
        {"select microphone",
            [](AppModel &m) {
                m.selectMicrophone(u"usb-mic"_s);
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_microphone"_s},
        {"system audio",
            [](AppModel &m) {
                m.setSystemAudioBehavior(SystemAudioBehavior::duck);
                return std::optional<WritingStyleError>();
            },
            std::nullopt},
        {"trailing period",
            [](AppModel &m) {
                m.setRemoveTrailingPeriod(true);
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_text_processing_change"_s},
        {"translation target",
            [](AppModel &m) {
                m.setTranslationTargetLanguage(TranslationTargetLanguage::german);
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_text_processing_change"_s},
        {"select style", [](AppModel &m) { return m.selectWritingStyle(u"deep"_s); }, std::nullopt,
            true},
        {"save style",
            [](AppModel &m) {
                // The false asks for a new card, and withNewID() supplies an ID that is not in the
                // list, so being busy is the reason left for a refusal.
                return m.saveWritingStyle(
                    CustomWritingStyle::withNewID(u"Formal"_s, u"Write formally."_s), false);
            },
            std::nullopt, true},
        {"delete style", [](AppModel &m) { return m.deleteWritingStyle(u"deep"_s); }, std::nullopt,
            true},
        {"update shortcut",
            [](AppModel &m) {
                // The bool is checked here because run can carry nothing but a writing style
                // error. The code 40 equals kKey, which is a protected member of the fixture and
                // out of reach for this free function.
                EXPECT_FALSE(m.updateShortcut({40, ShortcutModifiers::command, std::nullopt},
                    ShortcutAction::dictation, std::nullopt));
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_shortcut_change"_s},
        {"remove shortcut",
            [](AppModel &m) {
                // Index 0 exists, since the test seeds one translation shortcut. The refusal
                // therefore comes from the busy state and not from the range check.
                EXPECT_FALSE(m.removeShortcut(ShortcutAction::translation, 0));
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_shortcut_change"_s},
        {"reset shortcuts",
            [](AppModel &m) {
                m.resetShortcuts();
                return std::optional<WritingStyleError>();
            },
            u"settings.message.end_before_shortcut_change"_s},
        {"start shortcut recording",
            [](AppModel &m) {
                // Refused without a message, so the test detects a slip through
                // isRecordingShortcut() and the number of enable calls.
                m.setShortcutRecording(true);
                return std::optional<WritingStyleError>();
            },
            std::nullopt},
    };
}

} // namespace

TEST_F(AppModelSettingsTest, EveryCommandIsRefusedInEveryBusySituationAndStoresNothing)
{
    // Values that differ from what each command would write, so a slip shows.
    storeShortcuts({.dictation = {GlobalShortcut::functionAlone(), key(kKey, fnShift)},
        .translation = {GlobalShortcut {std::nullopt, fnLeftShift, std::nullopt}},
        .askAnything = {}});

    // Nine situations times eleven commands give 99 runs. A new model for each run keeps one
    // command's effects on the model away from the next.
    for (const auto &[situationLabel, enterSituation] : busySituations()) {
        for (const Command &command : allCommands()) {
            SCOPED_TRACE(std::string(situationLabel) + " / " + command.label);
            // The sessions belong to the fixture and outlive the model, so a session begun in the
            // previous run would otherwise still be current and make this run busy for the wrong
            // reason.
            sessions->end();
            const auto model = makeModel();
            // Starting matters because it arms the shortcuts and prepares capture; only then can
            // the checks below notice that a refused command touched them.
            model->start();
            enterSituation(*this, *model);
            // An ASSERT inside a situation's helper leaves just that helper, not this test. This
            // check stops the run when the intended situation was not reached, before a command
            // could be accepted and confuse the later checks.
            ASSERT_FALSE(model->canChangeSettings());

            // The snapshots are taken after entering the situation, because signing in or driving
            // a session may itself write, show a message or switch the shortcuts.
            const auto preferencesBefore = preferences.values();
            // Counted as well as compared by value, so that writing the same value again is also
            // caught.
            const int writesBefore = preferences.writeCount();
            const auto shortcutsBefore = model->preferences().shortcuts;
            const auto stylesBefore = model->preferences().writingStyles;
            const auto armedBefore = hotKeys->shortcuts;
            const auto messageBefore = model->settingsMessage().text;
            const auto enabledCallsBefore = hotKeys->enabledCalls.size();
            // Drops what start() and the situation recorded, so any call found afterwards comes
            // from the command.
            inputDevices->calls.clear();
            capture->calls.clear();

            const auto error = command.run(*model);

            // Style commands must return busy; the rest must return nothing, since their refusal
            // shows elsewhere.
            EXPECT_EQ(error,
                command.refusedWithBusy ? std::optional<WritingStyleError>(WritingStyleError::busy)
                                        : std::nullopt);
            if (command.refusalKey)
                expectMessage(*model, *command.refusalKey, false);
            else
                EXPECT_EQ(model->settingsMessage().text, messageBefore);
            EXPECT_EQ(preferences.writeCount(), writesBefore);
            EXPECT_EQ(preferences.values(), preferencesBefore);
            EXPECT_EQ(model->preferences().shortcuts, shortcutsBefore);
            EXPECT_EQ(hotKeys->shortcuts, armedBefore);
            EXPECT_EQ(model->preferences().writingStyles, stylesBefore);
            // Compared with fixed values rather than a snapshot: the test seeds none of these
            // three, so they must still hold their defaults in every run.
            EXPECT_EQ(model->preferences().systemAudioBehavior, SystemAudioBehavior::mute);
            EXPECT_FALSE(model->preferences().removeTrailingPeriod);
            EXPECT_EQ(
                model->preferences().translationTargetLanguage, TranslationTargetLanguage::english);
            EXPECT_FALSE(model->isRecordingShortcut());
            EXPECT_EQ(hotKeys->enabledCalls.size(), enabledCallsBefore);
            // A refused microphone choice must not reach the device list or capture, where it
            // could disturb a recording in progress.
            EXPECT_TRUE(inputDevices->calls.empty());
            EXPECT_TRUE(capture->calls.empty());
        }
    }
}

TEST_F(AppModelSettingsTest, SettingsMayChangeAgainOnceTheDictationIsOver)
{
    const auto model = makeModel();
    EXPECT_TRUE(model->canChangeSettings());

    // These phases no longer hold the settings back. Inserted and failed describe a dictation that
    // has ended, although its result is still shown.
    for (const auto &phase : {DictationPhase::inserted(), DictationPhase::failed(u"No text"_s),
             DictationPhase::idle()}) {
        setPhase(phase);
        EXPECT_TRUE(model->canChangeSettings()) << int(phase.kind());
    }

    // The phase is idle by now, so the session alone is what blocks the settings, and ending it is
    // enough to release them.
    ASSERT_TRUE(sessions->begin({}, ShortcutAction::dictation));
    EXPECT_FALSE(model->canChangeSettings());
    sessions->end();
    EXPECT_TRUE(model->canChangeSettings());

    // Runs a real command as well, to show that the setters follow canChangeSettings() and do not
    // merely report it.
    model->setRemoveTrailingPeriod(true);
    EXPECT_TRUE(model->preferences().removeTrailingPeriod);
}

TEST_F(AppModelSettingsTest, PreferenceSettersPublishAndStore)
{
    const auto model = makeModel();
    ChangeCounter preferencesChanged(model.get(), &AppModel::preferencesChanged);

    model->setSystemAudioBehavior(SystemAudioBehavior::duck);
    model->setRemoveTrailingPeriod(true);
    model->setTranslationTargetLanguage(TranslationTargetLanguage::german);

    EXPECT_EQ(model->preferences().systemAudioBehavior, SystemAudioBehavior::duck);
    // The raw keys and values are checked because they are the storage format. Changing either
    // would make choices that users have already stored unreadable, even if a new model still read
    // back its own writes.
    EXPECT_EQ(preferences.string(u"dictationSystemAudioBehavior"), u"duck"_s);
    EXPECT_TRUE(model->preferences().removeTrailingPeriod);
    EXPECT_EQ(preferences.object(u"dictationRemoveTrailingPeriod"), PreferenceValue(true));
    EXPECT_EQ(model->preferences().translationTargetLanguage, TranslationTargetLanguage::german);
    EXPECT_EQ(preferences.string(u"dictationTranslationTargetLanguage"), u"de"_s);
    // Three setters give three announcements, one for each real change.
    EXPECT_EQ(preferencesChanged.count(), 3);
    // These report nothing when they succeed.
    EXPECT_EQ(model->settingsMessage().text, std::nullopt);

    // A fresh model reads back what was stored.
    const auto reloaded = makeModel();
    EXPECT_EQ(reloaded->preferences().systemAudioBehavior, SystemAudioBehavior::duck);
    EXPECT_TRUE(reloaded->preferences().removeTrailingPeriod);
    EXPECT_EQ(reloaded->preferences().translationTargetLanguage, TranslationTargetLanguage::german);
}

TEST_F(AppModelSettingsTest, APreferenceChangeRedrawsOnlyTheViewsOfThatField)
{
    const auto model = makeModel();
    RedrawCounter styles;
    RedrawCounter cues;
    connectPreferenceChange(
        *model, &DictationPreferences::writingStyles, &styles, &RedrawCounter::redraw);
    connectPreferenceChange(
        *model, &DictationPreferences::audioCuesEnabled, &cues, &RedrawCounter::redraw);

    // Inverts the current value so that the call is a real change whatever the default is.
    const bool cuesEnabled = !model->preferences().audioCuesEnabled;
    model->setAudioCuesEnabled(cuesEnabled);
    model->setTranslationTargetLanguage(TranslationTargetLanguage::german);
    // Two preferences have changed by now, the cues and the translation language. The styles view
    // saw neither, and the cues view was redrawn for its own field alone.
    EXPECT_EQ(styles.count, 0);
    EXPECT_EQ(cues.count, 1);

    // Choosing the chosen style again stores it and changes nothing.
    ASSERT_EQ(model->selectWritingStyle(u"deep"_s), std::nullopt);
    // The repeated choice still succeeds, but the field keeps its value, so the styles count ends
    // at 1 and not at 2.
    ASSERT_EQ(model->selectWritingStyle(u"deep"_s), std::nullopt);
    model->setAudioCuesEnabled(cuesEnabled);
    EXPECT_EQ(styles.count, 1);
    EXPECT_EQ(cues.count, 1);
}

TEST_F(AppModelSettingsTest, InterfaceLanguageIsAppliedEvenWhileBusyButNotWhenUnchanged)
{
    const auto model = makeModel();
    ChangeCounter languageChanged(model.get(), &AppModel::preferencesChanged);
    // Makes the model busy, which would refuse the other settings; the interface language does not
    // depend on canChangeSettings().
    ASSERT_TRUE(sessions->begin({}, ShortcutAction::dictation));

    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->preferences().interfaceLanguage, InterfaceLanguage::german);
    EXPECT_EQ(preferences.string(u"interfaceLanguage"), u"de"_s);
    // The setter also switches L10n itself, so texts looked up from here on are German.
    EXPECT_EQ(L10n::currentLanguageCode(), u"de"_s);
    EXPECT_EQ(languageChanged.count(), 1);

    const int writes = preferences.writeCount();
    // An unchanged language returns without a write or an announcement. Choosing the same writing
    // style again differs: that is stored once more.
    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(preferences.writeCount(), writes);
    EXPECT_EQ(languageChanged.count(), 1);

    model->prepareForTermination();
    // Termination is the one state here that refuses a language change: the preference, the
    // storage and L10n all stay German.
    model->setInterfaceLanguage(InterfaceLanguage::french);
    EXPECT_EQ(model->preferences().interfaceLanguage, InterfaceLanguage::german);
    EXPECT_EQ(preferences.writeCount(), writes);
    EXPECT_EQ(L10n::currentLanguageCode(), u"de"_s);
}

TEST_F(AppModelSettingsTest, ALanguageChangeRelocalizesAShownFailureThatHasAKey)
{
    TemporaryResourceFolder resources;
    ASSERT_TRUE(resources.isValid());
    // The test brings its own two tables, so the expected texts are fixed here and do not follow
    // the application's wording.
    resources.writeTable(u"en"_s, {{u"error.audio.no_input"_s, u"No microphone."_s}});
    resources.writeTable(u"de"_s, {{u"error.audio.no_input"_s, u"Kein Mikrofon."_s}});
    L10n::setResourceDirectory(resources.path());
    // Makes English the language in force until an interface language is chosen, so the first
    // failure is worded from the English table.
    L10n::setPreferredLanguagesProvider([] { return QStringList {u"en"_s}; });

    const auto model = makeModel();
    // Passes both the finished text and its key. The text is what the phase shows; the key is what
    // allows a new lookup after a language change.
    dictation->fail(L10n::string(u"error.audio.no_input"), u"error.audio.no_input"_s);
    ASSERT_EQ(model->dictationState().phase(), DictationPhase::failed(u"No microphone."_s));

    // The failure's key is looked up again in the German table and replaces the text inside the
    // failed phase.
    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::failed(u"Kein Mikrofon."_s));

    // A composed message has no key to look up again.
    dictation->fail(u"Composed: No microphone."_s, std::nullopt);
    // The language really changes here, from German to English, yet the text stays because the
    // failure was given without a key.
    model->setInterfaceLanguage(InterfaceLanguage::english);
    EXPECT_EQ(
        model->dictationState().phase(), DictationPhase::failed(u"Composed: No microphone."_s));

    // Nor is an earlier key used once the failure is gone.
    dictation->fail(u"No microphone."_s, u"error.audio.no_input"_s);
    setPhase(DictationPhase::idle());
    // Another real change, from English to German. If the key had outlived the failure, this would
    // bring the failed phase back over idle.
    model->setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(model->dictationState().phase(), DictationPhase::idle());
}

TEST_F(AppModelSettingsTest, ChoosingAMicrophoneMovesCaptureOnlyWhenTheDeviceChanges)
{
    // This title stands for the system default and reappears in the message once the explicit
    // choice is cleared.
    inputDevices->menuTitle = u"System Default (USB Microphone)"_s;
    inputDevices->refresh();
    const auto model = makeModel();
    model->start();
    ASSERT_TRUE(capture->isPrepared());
    // Capture that was torn down for another device is prepared afresh, so the next dictation
    // starts without the set-up.
    const auto preparedAfresh = [&] {
        // Requires exactly one prepare call since the last clear, then empties the log. Each call
        // of this helper therefore judges just the step before it and must not be repeated for the
        // same step.
        const bool prepared = std::count(capture->calls.begin(), capture->calls.end(),
                                  FakeAudioCapture::Call::prepare)
            == 1;
        capture->calls.clear();
        return prepared && capture->isPrepared();
    };
    // Removes the preparation done by start(), which would otherwise be counted for the first
    // choice.
    capture->calls.clear();

    model->selectMicrophone(u"usb-mic"_s);
    EXPECT_EQ(inputDevices->selectedUID(), u"usb-mic"_s);
    // The chosen UID is resolved to the device's numeric ID, here 7, and that ID is what capture
    // receives.
    EXPECT_EQ(capture->preferredInputDeviceID(), AudioDeviceID(7));
    EXPECT_TRUE(preparedAfresh());
    EXPECT_EQ(model->settingsMessage().text,
        L10n::format(u"settings.message.microphone_selected", {u"USB Microphone"_s}));
    EXPECT_TRUE(model->settingsMessage().isSuccess);

    model->selectMicrophone(u"usb-mic"_s);
    // A false result alone could also mean that capture was torn down and left unprepared, so the
    // next line checks that it is still ready.
    EXPECT_FALSE(preparedAfresh());
    EXPECT_TRUE(capture->isPrepared());

    // No UID means the system default. It clears both the stored choice and capture's preferred
    // device, and as the device changes, capture is prepared again.
    model->selectMicrophone(std::nullopt);
    EXPECT_EQ(inputDevices->selectedUID(), std::nullopt);
    EXPECT_EQ(capture->preferredInputDeviceID(), std::nullopt);
    EXPECT_TRUE(preparedAfresh());
    EXPECT_EQ(model->settingsMessage().text,
        L10n::format(
            u"settings.message.microphone_selected", {u"System Default (USB Microphone)"_s}));
}

TEST_F(AppModelSettingsTest, AFailingPrewarmAfterAMicrophoneChoiceIsReportedAndTheChoiceKept)
{
    inputDevices->refresh();
    const auto model = makeModel();
    model->start();
    // Set after start(), so that the error meets the preparation caused by the microphone choice
    // and not the one at launch.
    capture->nextPrewarmError = AudioCaptureError::invalidFormat();

    model->selectMicrophone(u"usb-mic"_s);

    const QString text = localizedDescription(AudioCaptureError::invalidFormat());
    // The same failure is shown in two places: as the settings message and as the audio device
    // notice.
    EXPECT_EQ(model->settingsMessage().text, text);
    EXPECT_FALSE(model->settingsMessage().isSuccess);
    EXPECT_EQ(model->audioNotices().audioDeviceNotice(), text);
    // The choice and the preferred device stay in force although preparing failed, so the user
    // need not choose the microphone again.
    EXPECT_EQ(inputDevices->selectedUID(), u"usb-mic"_s);
    EXPECT_EQ(capture->preferredInputDeviceID(), AudioDeviceID(7));
}

TEST_F(AppModelSettingsTest, WithoutTheMicrophonePermissionTheChoiceDoesNotPrewarm)
{
    // Set before the model is built, so that the model knows of the denial when the choice
    // arrives.
    microphone.current = MicrophoneAuthorization::denied;
    const auto model = makeModel();

    model->selectMicrophone(u"usb-mic"_s);

    EXPECT_FALSE(capture->isPrepared());
    // The choice itself succeeded, so it is reported as a success even though capture was not
    // prepared.
    EXPECT_TRUE(model->settingsMessage().isSuccess);
}

TEST_F(AppModelSettingsTest, InvalidShortcutsAreRefusedWithTheirMessage)
{
    storeShortcuts({.dictation = {GlobalShortcut::functionAlone()},
        .translation = {key(kKey, fnLeftShift)},
        .askAnything = {}});
    struct Case
    {
        const char *label;
        GlobalShortcut shortcut;
        QString key;
    };
    // Each case is built to break one rule. Escape and the modifier key come with Command so that
    // the missing modifier rule does not apply, and the two duplicates are otherwise valid
    // shortcuts, one found in another action's list and one in the action's own.
    const Case cases[] {
        {"no required modifier", key(kKey, ShortcutModifiers::shift),
            u"settings.shortcut.error.modifier_required"_s},
        {"escape", key(escapeKey, ShortcutModifiers::command),
            u"settings.shortcut.error.escape_reserved"_s},
        {"modifier key", key(commandKey, ShortcutModifiers::command),
            u"settings.shortcut.error.modifier_only"_s},
        {"modifiers without a key", {std::nullopt, ShortcutModifiers::command, std::nullopt},
            u"settings.shortcut.error.modifier_only"_s},
        // Shift on either side cannot be told apart from Left Shift when pressed.
        {"taken by translation", key(kKey, fnShift), u"settings.shortcut.error.duplicate"_s},
        {"taken by dictation itself", GlobalShortcut::functionAlone(),
            u"settings.shortcut.error.duplicate"_s},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // A new model starts without the previous case's message, so the expected text must come
        // from this refusal.
        const auto model = makeModel();
        const auto before = model->preferences().shortcuts;
        const int writes = preferences.writeCount();

        // No index means adding a shortcut rather than replacing one.
        EXPECT_FALSE(
            model->updateShortcut(testCase.shortcut, ShortcutAction::dictation, std::nullopt));

        expectMessage(*model, testCase.key, false);
        EXPECT_EQ(model->preferences().shortcuts, before);
        EXPECT_EQ(preferences.writeCount(), writes);
    }
}

TEST_F(AppModelSettingsTest, UpdatingAShortcutStoresPublishesAndArmsIt)
{
    storeShortcuts({.dictation = {GlobalShortcut::functionAlone()},
        .translation = {GlobalShortcut {std::nullopt, fnRightShift, std::nullopt}},
        .askAnything = {}});
    const auto model = makeModel();
    model->start();
    // Simulates a shortcut being held down while the settings change.
    holdPress();
    ChangeCounter shortcutsChanged(model.get(), &AppModel::preferencesChanged);

    // Left and Right Shift are told apart when both shortcuts name their side.
    const GlobalShortcut leftShift {std::nullopt, fnLeftShift, std::nullopt};
    // Added at the end: the list goes from the Fn key alone to the Fn key followed by Fn with Left
    // Shift. Translation holds Fn with Right Shift, which names the other side and is no
    // duplicate.
    ASSERT_TRUE(model->updateShortcut(leftShift, ShortcutAction::dictation, std::nullopt));

    const QList<GlobalShortcut> expectedDictation {GlobalShortcut::functionAlone(), leftShift};
    EXPECT_EQ(model->preferences().shortcuts.dictation, expectedDictation);
    EXPECT_EQ(storedShortcuts(), model->preferences().shortcuts);
    // The monitor must listen for the very set that is published and stored; otherwise the
    // settings would show shortcuts that do not respond.
    EXPECT_EQ(hotKeys->shortcuts, model->preferences().shortcuts);
    EXPECT_EQ(shortcutsChanged.count(), 1);
    expectMessage(*model, u"shortcuts.saved", true);
    // The held press is given up when the set changes, since its release might no longer match an
    // armed shortcut.
    EXPECT_FALSE(isPressHeld());

    // A slot is not compared with the shortcut it is replaced by.
    ASSERT_TRUE(model->updateShortcut(leftShift, ShortcutAction::dictation, 1));
    // Slot 1 already held this shortcut. Had the slot been compared with itself, the call would
    // have been refused as a duplicate.
    EXPECT_EQ(model->preferences().shortcuts.dictation, expectedDictation);
    // Replacing keeps the position.
    const GlobalShortcut commandK = key(kKey, ShortcutModifiers::command);
    // Slot 0 now holds Command with the key, and Left Shift keeps slot 1.
    ASSERT_TRUE(model->updateShortcut(commandK, ShortcutAction::dictation, 0));
    EXPECT_EQ(
        model->preferences().shortcuts.dictation, (QList<GlobalShortcut> {commandK, leftShift}));
}

TEST_F(AppModelSettingsTest, OutOfRangeIndexesAndAskShortcutsAreRefusedSilently)
{
    const auto model = makeModel();
    const auto before = model->preferences().shortcuts;
    const GlobalShortcut commandK = key(kKey, ShortcutModifiers::command);

    EXPECT_FALSE(model->updateShortcut(commandK, ShortcutAction::dictation, -1));
    // Dictation has one shortcut by default, so index 1 is just past the end. It does not count as
    // adding; that takes an empty index.
    EXPECT_FALSE(model->updateShortcut(commandK, ShortcutAction::dictation, 1));
    // Ask is off in this test, so its list can be neither extended nor, below, shortened.
    EXPECT_FALSE(model->updateShortcut(commandK, ShortcutAction::askAnything, std::nullopt));
    EXPECT_FALSE(model->removeShortcut(ShortcutAction::translation, 1));
    EXPECT_FALSE(model->removeShortcut(ShortcutAction::translation, -1));
    EXPECT_FALSE(model->removeShortcut(ShortcutAction::askAnything, 0));
    // Dictation always keeps one shortcut.
    EXPECT_FALSE(model->removeShortcut(ShortcutAction::dictation, 0));

    EXPECT_EQ(model->preferences().shortcuts, before);
    EXPECT_EQ(model->settingsMessage().text, std::nullopt);
    // A silent refusal must also leave the storage alone, down to the number of writes.
    EXPECT_EQ(preferences.writeCount(), 0);
}

TEST_F(AppModelSettingsTest, WithAskOnItsShortcutsAreEditedAndReset)
{
    // Must be set before makeModel() for the model to offer the Ask shortcuts.
    askAnythingEnabled = true;
    const auto model = makeModel();
    const GlobalShortcut askShortcut = key(kKey, ShortcutModifiers::control);

    ASSERT_TRUE(model->updateShortcut(askShortcut, ShortcutAction::askAnything, std::nullopt));
    EXPECT_TRUE(model->preferences().shortcuts.askAnything.contains(askShortcut));
    EXPECT_EQ(storedShortcuts(), model->preferences().shortcuts);

    model->resetShortcuts();
    // With Ask on, a reset covers its list too, so the whole set equals the defaults.
    EXPECT_EQ(model->preferences().shortcuts, ActionShortcuts::defaults());
    EXPECT_EQ(hotKeys->shortcuts, model->preferences().shortcuts);
}

TEST_F(AppModelSettingsTest, RemovingAndResettingShortcuts)
{
    const GlobalShortcut commandK = key(kKey, ShortcutModifiers::command);
    const GlobalShortcut askShortcut = key(kKey, ShortcutModifiers::control);
    storeShortcuts({.dictation = {GlobalShortcut::functionAlone(), commandK},
        .translation = {GlobalShortcut {std::nullopt, fnLeftShift, std::nullopt}},
        .askAnything = {askShortcut}});
    const auto model = makeModel();

    // Allowed because dictation has two shortcuts here; the remaining one could not be removed.
    ASSERT_TRUE(model->removeShortcut(ShortcutAction::dictation, 0));
    EXPECT_EQ(model->preferences().shortcuts.dictation, QList<GlobalShortcut> {commandK});
    // Translation may end up with no shortcut, unlike dictation.
    ASSERT_TRUE(model->removeShortcut(ShortcutAction::translation, 0));
    EXPECT_TRUE(model->preferences().shortcuts.translation.isEmpty());
    EXPECT_EQ(storedShortcuts(), model->preferences().shortcuts);
    expectMessage(*model, u"shortcuts.saved", true);

    model->resetShortcuts();
    const auto defaults = ActionShortcuts::defaults();
    // The lists are compared one by one because the set as a whole differs from the defaults: Ask
    // keeps its own shortcut.
    EXPECT_EQ(model->preferences().shortcuts.dictation, defaults.dictation);
    EXPECT_EQ(model->preferences().shortcuts.translation, defaults.translation);
    // Ask is not offered, so its stored list waits untouched.
    EXPECT_EQ(model->preferences().shortcuts.askAnything, QList<GlobalShortcut> {askShortcut});
    EXPECT_EQ(storedShortcuts(), model->preferences().shortcuts);
    EXPECT_EQ(hotKeys->shortcuts, model->preferences().shortcuts);
}

TEST_F(AppModelSettingsTest, ShortcutsThatDoNotReachStorageStayOutOfForce)
{
    storeShortcuts({.dictation = {GlobalShortcut::functionAlone(), key(kKey, fnShift)},
        .translation = {GlobalShortcut {std::nullopt, fnRightShift, std::nullopt}},
        .askAnything = {}});
    const auto model = makeModel();
    model->start();
    const auto before = model->preferences().shortcuts;
    const auto armedBefore = hotKeys->shortcuts;
    ChangeCounter shortcutsChanged(model.get(), &AppModel::preferencesChanged);
    // Switched on after the model has started, so launching is unaffected and just the commands
    // meet the failing storage.
    preferences.setWritesFail(true);

    // resetShortcuts() returns nothing, so its lambda returns false to share the check used for
    // the other two.
    const std::pair<const char *, std::function<bool()>> commands[] {
        {"update",
            [&] {
                return model->updateShortcut(
                    key(kKey, ShortcutModifiers::command), ShortcutAction::dictation, std::nullopt);
            }},
        {"remove", [&] { return model->removeShortcut(ShortcutAction::translation, 0); }},
        {"reset",
            [&] {
                model->resetShortcuts();
                return false;
            }},
    };
    for (const auto &[label, run] : commands) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(run());
        // A change must be stored before it is published or armed. In the opposite order the new
        // shortcuts would work until the next launch and then vanish.
        EXPECT_EQ(model->preferences().shortcuts, before);
        EXPECT_EQ(hotKeys->shortcuts, armedBefore);
        expectMessage(*model, u"settings.shortcut.error.save_failed", false);
    }
    EXPECT_EQ(shortcutsChanged.count(), 0);

    // The next launch finds what the user last saw.
    preferences.setWritesFail(false);
    EXPECT_EQ(makeModel()->preferences().shortcuts, before);
}

TEST_F(AppModelSettingsTest, WritingStyleCommands)
{
    const auto model = makeModel();
    ChangeCounter stylesChanged(model.get(), &AppModel::preferencesChanged);

    EXPECT_EQ(model->selectWritingStyle(u"deep"_s), std::nullopt);
    EXPECT_EQ(model->preferences().writingStyles.selectedID, u"deep"_s);
    EXPECT_EQ(storedWritingStyles(), model->preferences().writingStyles);
    // IDs are matched with regard to case, so this one names no style.
    EXPECT_EQ(model->selectWritingStyle(u"Deep"_s), WritingStyleError::invalidCard);

    // The spaces around the name are trimmed on saving, as the check for plain "Formal" below
    // shows.
    const auto formal = CustomWritingStyle::withNewID(u"  Formal "_s, u"Write formally."_s);
    const auto casual = CustomWritingStyle::withNewID(u"Casual"_s, u"Keep it light."_s);
    EXPECT_EQ(model->saveWritingStyle(formal, false), std::nullopt);
    EXPECT_EQ(model->saveWritingStyle(casual, false), std::nullopt);
    ASSERT_EQ(model->preferences().writingStyles.customModes.size(), 2);
    EXPECT_EQ(model->preferences().writingStyles.customModes[0].name, u"Formal"_s);
    // The ID is already in the list, so asking for a new card with it is invalid; this is reported
    // before the repeated name.
    EXPECT_EQ(model->saveWritingStyle(formal, false), WritingStyleError::invalidCard);
    // Names are compared without regard to case, so "formal" collides with "Formal" despite its
    // new ID.
    EXPECT_EQ(
        model->saveWritingStyle(CustomWritingStyle::withNewID(u"formal"_s, u"Again."_s), false),
        WritingStyleError::duplicateName);
    // With true the card of the same ID is replaced in its place. Its own unchanged name does not
    // count as a duplicate.
    EXPECT_EQ(
        model->saveWritingStyle({formal.id, u"Formal"_s, u"Be formal."_s}, true), std::nullopt);
    EXPECT_EQ(model->preferences().writingStyles.customModes[0].instructions, u"Be formal."_s);

    EXPECT_EQ(model->selectWritingStyle(formal.id), std::nullopt);
    EXPECT_EQ(model->deleteWritingStyle(formal.id), std::nullopt);
    // Deleting the selected style moves the selection to the built-in correction style, so it does
    // not point at a card that is gone.
    EXPECT_EQ(model->preferences().writingStyles.selectedID, u"correction"_s);
    EXPECT_EQ(model->preferences().writingStyles.customModes, QList<CustomWritingStyle> {casual});
    EXPECT_EQ(model->deleteWritingStyle(formal.id), WritingStyleError::invalidCard);
    // Built-in styles cannot be deleted.
    EXPECT_EQ(model->deleteWritingStyle(u"deep"_s), WritingStyleError::invalidCard);
    EXPECT_EQ(storedWritingStyles(), model->preferences().writingStyles);
    // The six are: selecting deep, saving two cards, editing one, selecting it and deleting it.
    // Deleting also moves the selection, yet announces once; the refused calls announce nothing.
    EXPECT_EQ(stylesChanged.count(), 6);
}

TEST_F(AppModelSettingsTest, AWritingStyleThatCannotBeStoredIsNotPublished)
{
    const auto model = makeModel();
    const auto before = model->preferences().writingStyles;
    ChangeCounter stylesChanged(model.get(), &AppModel::preferencesChanged);

    preferences.setWritesFail(true);
    // The error differs from invalidCard: the request itself is valid, and it is the write that
    // fails.
    EXPECT_EQ(model->selectWritingStyle(u"light"_s), WritingStyleError::saveFailed);
    EXPECT_EQ(model->saveWritingStyle(
                  CustomWritingStyle::withNewID(u"Formal"_s, u"Write formally."_s), false),
        WritingStyleError::saveFailed);

    // Neither the selection nor the new card may appear, as the next launch could not restore
    // them.
    EXPECT_EQ(model->preferences().writingStyles, before);
    EXPECT_EQ(stylesChanged.count(), 0);
}

TEST_F(AppModelSettingsTest, TextProcessingConfigurationFollowsTheCurrentChoices)
{
    const auto model = makeModel();
    ASSERT_EQ(model->selectWritingStyle(u"light"_s), std::nullopt);
    model->setRemoveTrailingPeriod(true);
    model->setTranslationTargetLanguage(TranslationTargetLanguage::french);

    // Just the translation flag varies with the action. The target language is filled in even when
    // nothing is translated.
    const auto expected = [](bool translation) {
        return TextProcessingConfiguration {
            WritingStyle::light(), translation, TranslationTargetLanguage::french, true};
    };
    EXPECT_EQ(model->textProcessingConfiguration(ShortcutAction::dictation), expected(false));
    EXPECT_EQ(model->textProcessingConfiguration(ShortcutAction::translation), expected(true));
    EXPECT_EQ(model->textProcessingConfiguration(ShortcutAction::askAnything), expected(false));
}

TEST_F(AppModelSettingsTest, RecordingAShortcutPausesTheGlobalShortcuts)
{
    const auto model = makeModel();
    model->start();
    ASSERT_TRUE(hotKeys->isActive());
    holdPress();

    // The monitor must be off while the user presses keys to record, or an existing shortcut would
    // start a dictation. The press already held is dropped with it.
    model->setShortcutRecording(true);
    EXPECT_TRUE(model->isRecordingShortcut());
    EXPECT_FALSE(hotKeys->isActive());
    EXPECT_FALSE(isPressHeld());
    const auto calls = hotKeys->enabledCalls.size();
    // Recording is already on, so the repeated call must not switch the monitor again.
    model->setShortcutRecording(true);
    EXPECT_EQ(hotKeys->enabledCalls.size(), calls);

    // Stopping is allowed whatever runs.
    ASSERT_TRUE(sessions->begin({}, ShortcutAction::dictation));
    // Starting a recording is refused while busy, but stopping must work, or the global shortcuts
    // would stay off.
    model->setShortcutRecording(false);
    EXPECT_FALSE(model->isRecordingShortcut());
    EXPECT_TRUE(hotKeys->isActive());

    // Without Accessibility the shortcuts stay off after a recording.
    sessions->end();
    // The earlier session had to end first, since a busy model would ignore the new recording and
    // the check below would prove nothing.
    accessibility.granted = false;
    // Makes the model take note of the withdrawn permission before the next recording begins.
    model->refreshPermissions();
    model->setShortcutRecording(true);
    model->setShortcutRecording(false);
    EXPECT_FALSE(hotKeys->isActive());
}

TEST_F(AppModelSettingsTest, RecordingBeforeStartLeavesTheMonitorAlone)
{
    const auto model = makeModel();
    model->setShortcutRecording(true);
    model->setShortcutRecording(false);
    // Before start() the monitor is not yet running, so neither beginning nor ending a recording
    // may switch it. Ending one would otherwise turn the shortcuts on too early.
    EXPECT_TRUE(hotKeys->enabledCalls.empty());
}

} // namespace Quillo
