/*
 * Checks what HomePageContent::make turns a HomePageState and a calendar into, without creating a
 * window. A test starts from signedInState(), changes the fields it is about, calls make and
 * compares the tiles, shortcut blocks, texts or recent rows that come back. The calendar and the
 * records share one fixed moment, time zone and locale, so the results do not depend on the
 * machine's own clock or zone.
 */
#include "MainWindow/HomePage/HomePageContent.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

// Used for the calendar and for the records' dates alike, so a record made at 14:05 is also shown
// as 14:05. The zone is looked up by name, so the system's time zone data must contain it.
const QTimeZone berlin("Europe/Berlin");

// The present is 10:00 on 6 March 2025. Records are made for 14:05, so one with the default day
// lies later on the same day, and one with day 1 lies five days back.
HistoryCalendar march6()
{
    return {QDateTime(QDate(2025, 3, 6), QTime(10, 0), berlin), berlin, QLocale(u"de_DE"_s)};
}

// The baseline has both permissions and the default shortcuts. Whether an account is missing
// reaches make through firstMissingRequirement, which is left untouched here.
HomePageState signedInState()
{
    HomePageState state;
    state.accessibilityGranted = true;
    state.microphonePermission = MicrophonePermission::granted;
    state.shortcuts = ActionShortcuts::defaults();
    return state;
}

// `day` is a day of March 2025. A new id is drawn on each call, so two records with the same text
// are still different records.
std::shared_ptr<TranscriptionRecord> record(
    const QString &text, int day = 6, std::optional<TextProcessingMetadata> metadata = std::nullopt)
{
    return std::make_shared<TranscriptionRecord>(QUuid::createUuid(), text,
        QDateTime(QDate(2025, 3, day), QTime(14, 5), berlin), std::nullopt, metadata);
}

TEST(HomePageContentTest, ReadinessShowsEachPermissionAndLeadsToTheFirstMissingOne)
{
    struct Case
    {
        const char *name;
        bool accessibility;
        MicrophonePermission microphone;
        // An input, despite standing among the results: the test writes it into the state, and
        // make does not have to work it out.
        std::optional<SettingsDestination> firstMissing;
        bool accessibilityReady;
        bool microphoneReady;
        std::optional<SettingsDestination> goToSettings;
    };
    // The signed-out row is the one where input and result differ: the first missing requirement
    // is the account, yet goToSettings stays empty because both permissions are there. A
    // microphone that was never asked for counts as not ready, just like a refused one.
    const Case cases[] = {
        {"both granted, signed in", true, MicrophonePermission::granted, std::nullopt, true, true,
            std::nullopt},
        {"both granted, signed out", true, MicrophonePermission::granted,
            SettingsDestination::account, true, true, std::nullopt},
        {"microphone refused", true, MicrophonePermission::denied, SettingsDestination::microphone,
            true, false, SettingsDestination::microphone},
        {"microphone never asked", true, MicrophonePermission::unknown,
            SettingsDestination::microphone, true, false, SettingsDestination::microphone},
        {"both missing", false, MicrophonePermission::denied, SettingsDestination::accessibility,
            false, false, SettingsDestination::accessibility},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomePageState state = signedInState();
        state.accessibilityGranted = c.accessibility;
        state.microphonePermission = c.microphone;
        state.firstMissingRequirement = c.firstMissing;
        const HomePageContent content
            = HomePageContent::make(state, HistoryCalendarTexts(march6()));
        // The tiles are indexed below, so a wrong count has to end the test here instead of
        // reading past the end of the list.
        ASSERT_EQ(content.tiles.size(), 2);
        EXPECT_EQ(content.tiles[0].requirement, HomeReadinessRequirement::accessibility);
        EXPECT_EQ(content.tiles[0].icon, u"accessibility"_s);
        EXPECT_EQ(content.tiles[0].ready, c.accessibilityReady);
        EXPECT_EQ(content.tiles[1].requirement, HomeReadinessRequirement::microphone);
        EXPECT_EQ(content.tiles[1].icon, u"mic.fill"_s);
        EXPECT_EQ(content.tiles[1].ready, c.microphoneReady);
        EXPECT_EQ(content.goToSettings, c.goToSettings);
    }
}

TEST(HomePageContentTest, TheShortcutsCardReadsEachActionsShortcuts)
{
    HomePageState state = signedInState();
    // An action without shortcuts must keep its block and show an empty list; the block must not
    // disappear.
    state.shortcuts.translation.clear();
    const GlobalShortcut superK {quint16(40), ShortcutModifiers::command, u"K"_s};
    state.shortcuts.dictation.append(superK);
    const HomePageContent content = HomePageContent::make(state, HistoryCalendarTexts(march6()));
    ASSERT_EQ(content.shortcutBlocks.size(), 2) << "Ask is off";
    EXPECT_EQ(content.shortcutBlocks[0].action, ShortcutAction::dictation);
    EXPECT_EQ(content.shortcutBlocks[0].title, title(ShortcutAction::dictation));
    // The added shortcut comes after the default one, so the block keeps the order of the state's
    // list.
    EXPECT_EQ(
        content.shortcutBlocks[0].shortcuts, (QList {GlobalShortcut::functionAlone(), superK}));
    EXPECT_EQ(content.shortcutBlocks[1].action, ShortcutAction::translation);
    EXPECT_TRUE(content.shortcutBlocks[1].shortcuts.isEmpty());

    // The counterpart to the cleared list above: with the defaults untouched, the same block
    // carries the translation shortcuts.
    const HomePageContent defaults
        = HomePageContent::make(signedInState(), HistoryCalendarTexts(march6()));
    EXPECT_EQ(defaults.shortcutBlocks[1].shortcuts, ActionShortcuts::defaults().translation);
}

TEST(HomePageContentTest, TextsFollowPressAndHold)
{
    struct Case
    {
        bool pressAndHold;
        const char16_t *instruction;
        const char16_t *dictationDetail;
    };
    const Case cases[] = {
        {true, u"home.instruction.combined", u"shortcuts.dictation.detail"},
        {false, u"home.instruction.toggle", u"shortcuts.dictation.toggle_detail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pressAndHold);
        HomePageState state = signedInState();
        state.pressAndHoldEnabled = c.pressAndHold;
        const HomePageContent content
            = HomePageContent::make(state, HistoryCalendarTexts(march6()));
        EXPECT_EQ(content.title, L10n::string(u"brand.slogan"));
        // The default dictation shortcut is functionAlone(), and the instruction names it as
        // "Right Ctrl". The expected text is built from the same localization key, so rewording
        // the table does not break the test.
        EXPECT_EQ(content.instruction, L10n::format(c.instruction, {u"Right Ctrl"_s}));
        EXPECT_EQ(content.shortcutBlocks[0].detail, L10n::string(c.dictationDetail));
    }
}

TEST(HomePageContentTest, RecentHistoryShowsTheThreeNewestEntries)
{
    struct Case
    {
        qsizetype records;
        qsizetype rows;
    };
    // Covers an empty history, fewer entries than the page has room for, and more: five records
    // still give three rows.
    for (const Case c : {Case {0, 0}, Case {1, 1}, Case {2, 2}, Case {5, 3}}) {
        SCOPED_TRACE(c.records);
        HomePageState state = signedInState();
        // The records share one date, so their place in the list decides which count as newest: of
        // five, the rows must hold numbers 0, 1 and 2.
        for (qsizetype index = 0; index < c.records; ++index)
            state.records.append(record(u"Entry %1"_s.arg(index)));
        const HomePageContent content
            = HomePageContent::make(state, HistoryCalendarTexts(march6()));
        ASSERT_EQ(content.recent.size(), c.rows);
        for (qsizetype index = 0; index < c.rows; ++index) {
            EXPECT_EQ(content.recent[index].record, state.records[index]);
            // Dividers stand between rows, so the first row has none and three rows have two.
            EXPECT_EQ(content.recent[index].hasDivider, index > 0);
        }
    }
}

TEST(HomePageContentTest, ARecentRowShowsOnlyTheTimeACaptionForTranslationsAndItsText)
{
    HomePageState state = signedInState();
    // One record with nothing but white space and no metadata, one failed translation, and one
    // successful cleanup. The last shows that metadata alone does not bring a caption.
    state.records = {
        record(u"  \n"_s, 1),
        record(u"مرحبا"_s, 6,
            TextProcessingMetadata {TextProcessingOperation::translation,
                TranslationTargetLanguage::arabic, TextProcessingOutcome::translationFailed}),
        record(u"Hello"_s, 6,
            TextProcessingMetadata {
                TextProcessingOperation::cleanup, std::nullopt, TextProcessingOutcome::success}),
    };
    const HomePageContent content = HomePageContent::make(state, HistoryCalendarTexts(march6()));
    EXPECT_EQ(content.recent[0].time, u"14:05"_s) << "an earlier day shows only its time";
    EXPECT_TRUE(content.recent[0].text.isUnavailable());
    EXPECT_EQ(content.recent[0].translationCaption, std::nullopt);
    ASSERT_TRUE(content.recent[1].translationCaption);
    // A failed translation keeps its caption and is marked as failed, while the row still shows
    // the record's text.
    EXPECT_TRUE(content.recent[1].translationFailed);
    EXPECT_EQ(content.recent[1].text.transcript, u"مرحبا"_s);
    EXPECT_TRUE(content.recent[1].isRightToLeft);
    EXPECT_EQ(content.recent[2].translationCaption, std::nullopt);
}

} // namespace
