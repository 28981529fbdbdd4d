/*
 * Checks the functions that turn the state of a history page into what it shows: count, search
 * result, empty state, banner, day sections and day titles. The tests build a HistoryPageState or
 * a list of records by hand, pass it on and compare the returned values; no view or store takes
 * part. Where days matter, a fixed calendar supplies the moment, the time zone and the locale, so
 * today and yesterday do not depend on the machine's clock.
 */
#include "History/HistoryPage/HistoryPageContent.h"

#include "History/TranscriptionRecord.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone berlin("Europe/Berlin");

// Ten in the morning of 6 March 2025 in Berlin, written the United States way.
HistoryCalendar march6()
{
    return {QDateTime(QDate(2025, 3, 6), QTime(10, 0), berlin), berlin, QLocale(u"en_US"_s)};
}

// Each call draws a new random id, so records stay distinct even with equal text, and the section
// test can pick out single ones by id.
std::shared_ptr<TranscriptionRecord> record(const QString &text, const QDateTime &createdAt,
    std::optional<QString> sourceApplication = std::nullopt)
{
    return std::make_shared<TranscriptionRecord>(
        QUuid::createUuid(), text, createdAt, std::move(sourceApplication), std::nullopt);
}

// Only the day of March 2025 varies: against march6(), day 6 is today and day 5 is yesterday.
QDateTime inBerlin(int day, int hour, int minute)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute), berlin);
}

// The empty state of a search without a match, of a history with nothing in it, and of one that
// is off.
HistoryEmptyState noMatchState()
{
    return {u"magnifyingglass"_s, L10n::string(u"history.search.empty.title"),
        L10n::string(u"history.search.empty.message")};
}

// Has the same symbol as the disabled state below, so only title and message tell the two apart
// when a test compares them.
HistoryEmptyState emptyHistoryState()
{
    return {u"clock.arrow.circlepath"_s, L10n::string(u"history.empty.title"),
        L10n::string(u"history.empty.message")};
}

HistoryEmptyState disabledHistoryState()
{
    return {u"clock.arrow.circlepath"_s, L10n::string(u"history.disabled.title"),
        L10n::string(u"history.disabled.message")};
}

TEST(HistoryPageContentTest, TheCountIsOfAllRecordsInTheInterfaceLanguagesDigits)
{
    EXPECT_EQ(historyCountText(0), L10n::format(u"history.count.other", {u"0"_s}));
    EXPECT_EQ(historyCountText(1), L10n::format(u"history.count.one", {u"1"_s}));
    EXPECT_EQ(historyCountText(2), L10n::format(u"history.count.other", {u"2"_s}));
    // The number is grouped before it goes into the text: 12345 has to read 12,345. Zero above
    // shares this plural form, and 1 has its own.
    EXPECT_EQ(historyCountText(12345), L10n::format(u"history.count.other", {u"12,345"_s}));

    HistoryPageState state;
    state.records = {record(u"abc"_s, inBerlin(6, 9, 0)), record(u"def"_s, inBerlin(6, 8, 0))};
    // The search fits one of the two records, yet the count has to stay at 2, because it covers
    // the whole history and not what the search leaves.
    state.searchText = u"abc"_s;
    EXPECT_EQ(HistoryPageContent::make(state, march6()).countText, historyCountText(2));
}

TEST(HistoryPageContentTest, SearchIgnoresCaseButNotDiacriticsAndLooksAtTheSourceApplication)
{
    const HistoryRecords records {
        record(u"Notes about abc"_s, inBerlin(6, 9, 0)),
        record(u"café"_s, inBerlin(6, 8, 0)),
        record(u"hello"_s, inBerlin(6, 7, 0), u"Mail"_s),
        record(u"Straße"_s, inBerlin(6, 6, 0)),
    };
    struct Case
    {
        QString search;
        QStringList kept;
    };
    // White space around the search is cut, so "  abc  " finds what "ABC" finds, and a search of
    // nothing but white space keeps all four. "e" finds "Straße" but not "café", since é counts as
    // another letter. "strasse" finds "Straße" because ß is matched as ss, just as it becomes SS
    // in upper case. "mail" finds "hello" through its source application, as the text has no such
    // word.
    const Case cases[] = {
        {u""_s, {u"Notes about abc"_s, u"café"_s, u"hello"_s, u"Straße"_s}},
        {u"   \n"_s, {u"Notes about abc"_s, u"café"_s, u"hello"_s, u"Straße"_s}},
        {u"ABC"_s, {u"Notes about abc"_s}},
        {u"  abc  "_s, {u"Notes about abc"_s}},
        {u"e"_s, {u"Notes about abc"_s, u"hello"_s, u"Straße"_s}},
        {u"CAFÉ"_s, {u"café"_s}},
        {u"mail"_s, {u"hello"_s}},
        {u"strasse"_s, {u"Straße"_s}},
        {u"zzz"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        QStringList kept;
        for (const auto &found : filteredHistoryRecords(records, c.search, QLocale(u"en_US"_s)))
            kept.append(found->text);
        // Comparing lists also fixes the order: filtering has to leave the records in the sequence
        // they came in.
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(HistoryPageContentTest, TheEmptyStateSaysWhyNothingIsListed)
{
    const HistoryEmptyState disabled = disabledHistoryState();
    const HistoryEmptyState noMatch = noMatchState();
    const HistoryEmptyState empty = emptyHistoryState();
    struct Case
    {
        const char *name;
        bool hasRecords;
        HistoryRetention retention;
        QString search;
        std::optional<HistoryEmptyState> expected;
        bool canClear;
    };
    // The rows show which reason wins. A typed search goes before a disabled history, and two
    // spaces already count as typed, although they would match any record if there were one.
    // canClear follows the records and not the search, so it stays true for "no match", where the
    // list is empty but the history is not.
    const Case cases[] = {
        {"nothing yet", false, HistoryRetention::thirtyDays, u""_s, empty, false},
        {"only spaces typed", false, HistoryRetention::thirtyDays, u"  "_s, noMatch, false},
        {"history off", false, HistoryRetention::disabled, u""_s, disabled, false},
        {"history off, searching", false, HistoryRetention::disabled, u"x"_s, noMatch, false},
        {"no match", true, HistoryRetention::thirtyDays, u"zzz"_s, noMatch, true},
        {"a match", true, HistoryRetention::thirtyDays, u"abc"_s, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryPageState state;
        if (c.hasRecords)
            state.records = {record(u"abc"_s, inBerlin(6, 9, 0))};
        state.retention = c.retention;
        state.searchText = c.search;
        const HistoryPageContent content = HistoryPageContent::make(state, march6());
        EXPECT_EQ(content.emptyState, c.expected);
        // Empty state and list exclude each other: one is given exactly when no section is left.
        EXPECT_EQ(content.sections.isEmpty(), c.expected.has_value());
        EXPECT_EQ(content.canClear, c.canClear);
        // The raw text decides here, not the trimmed one, so two spaces can be cleared as well.
        EXPECT_EQ(content.showsSearchClear, !c.search.isEmpty());
    }
}

// An error with nothing to show, before the history was ever read, means it was not loaded: the
// page shows no count and does not call the history empty. Records shown, a search typed, or a
// history already read empty (or off) keep the usual page beside the error line.
TEST(HistoryPageContentTest, AnErrorWithNothingToShowSaysTheHistoryCouldNotBeLoaded)
{
    const auto unavailable = HistoryEmptyState {u"exclamationmark.triangle"_s,
        L10n::string(u"history.unavailable.title"), L10n::string(u"history.unavailable.message")};
    const HistoryEmptyState noMatch = noMatchState();
    const HistoryEmptyState empty = emptyHistoryState();
    const QString failed = L10n::string(u"account.error.unauthorized");
    struct Case
    {
        const char *name;
        std::optional<QString> error;
        bool loaded;
        bool hasRecords;
        HistoryRetention retention;
        QString search;
        std::optional<HistoryEmptyState> expected;
        QString countText;
    };
    const HistoryEmptyState disabled = disabledHistoryState();
    // "not loaded" and "loaded empty, then a failure" differ only in the loaded flag, and that
    // alone moves the page from unavailable with a blank count to empty with the count of 0. "not
    // loaded, searching" shows that two typed spaces are enough to bring back the count and the
    // no-match state. Retention makes no difference before loading, but picks between empty and
    // disabled afterwards.
    const Case cases[] = {
        {"not loaded", failed, false, false, HistoryRetention::thirtyDays, u""_s, unavailable,
            u""_s},
        {"not loaded, history off before", failed, false, false, HistoryRetention::disabled, u""_s,
            unavailable, u""_s},
        {"not loaded, searching", failed, false, false, HistoryRetention::thirtyDays, u"  "_s,
            noMatch, historyCountText(0)},
        {"kept after a failure", failed, true, true, HistoryRetention::thirtyDays, u""_s,
            std::nullopt, historyCountText(1)},
        {"kept, no match", failed, true, true, HistoryRetention::thirtyDays, u"zzz"_s, noMatch,
            historyCountText(1)},
        {"loaded and empty", std::nullopt, true, false, HistoryRetention::thirtyDays, u""_s, empty,
            historyCountText(0)},
        {"loaded empty, then a failure", failed, true, false, HistoryRetention::thirtyDays, u""_s,
            empty, historyCountText(0)},
        {"loaded off, then a failure", failed, true, false, HistoryRetention::disabled, u""_s,
            disabled, historyCountText(0)},
        {"loaded empty, then a failure, searching", failed, true, false,
            HistoryRetention::thirtyDays, u"x"_s, noMatch, historyCountText(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryPageState state;
        state.isCloudBacked = true;
        // The retention counts as loaded in all cases, so that hasLoadedRecords alone separates a
        // history never read from one read as empty.
        state.hasLoadedRetention = true;
        state.hasLoadedRecords = c.loaded;
        state.errorMessage = c.error;
        if (c.hasRecords)
            state.records = {record(u"abc"_s, inBerlin(6, 9, 0))};
        state.retention = c.retention;
        state.searchText = c.search;
        const HistoryPageContent content = HistoryPageContent::make(state, march6());
        EXPECT_EQ(content.emptyState, c.expected);
        EXPECT_EQ(content.countText, c.countText);
        // The error text is passed on whichever empty state is chosen; the unavailable state
        // stands beside it and does not replace it.
        EXPECT_EQ(content.errorMessage, c.error);
        EXPECT_EQ(content.canClear, c.hasRecords);
    }
}

TEST(HistoryPageContentTest, TheBannerSaysWhereTheHistoryLivesAndForHowLong)
{
    struct Case
    {
        const char *name;
        bool cloud;
        bool loaded;
        HistoryBanner expected;
    };
    // The state holds seven days in all three cases. A local history says forever regardless, and
    // a cloud history names the seven days only once they are loaded, so a value not yet confirmed
    // is never shown as the account's setting.
    const Case cases[] = {
        {"local", false, true,
            {L10n::string(u"history.local.title"), L10n::string(u"history.local.detail"),
                L10n::string(u"history.retention.forever"), false}},
        {"cloud, loading", true, false,
            {L10n::string(u"history.cloud.title"), L10n::string(u"history.cloud.detail"),
                L10n::string(u"history.retention.loading"), true}},
        {"cloud, loaded", true, true,
            {L10n::string(u"history.cloud.title"), L10n::string(u"history.cloud.detail"),
                title(HistoryRetention::sevenDays), true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryPageState state;
        state.isCloudBacked = c.cloud;
        state.hasLoadedRetention = c.loaded;
        state.retention = HistoryRetention::sevenDays;
        // Set in each case to show that an error leaves the banner as it is and has its own place
        // in the content.
        state.errorMessage = u"Offline"_s;
        const HistoryPageContent content = HistoryPageContent::make(state, march6());
        EXPECT_EQ(content.banner, c.expected);
        EXPECT_EQ(content.errorMessage, u"Offline"_s);
    }
}

TEST(HistoryPageContentTest, RecordsFallIntoTheDaysOfTheUsersTimeZoneNewestFirst)
{
    // This record and the next lie two minutes apart, on either side of midnight in Berlin, and so
    // have to land in different sections.
    const auto lateYesterday = record(u"late"_s, inBerlin(5, 23, 59));
    const auto earlyToday = record(u"early"_s, inBerlin(6, 0, 1));
    const auto laterToday = record(u"later"_s, inBerlin(6, 9, 30));
    // 23:30 in London on the 3rd is already the 4th in Berlin.
    const auto older = record(
        u"older"_s, QDateTime(QDate(2025, 3, 3), QTime(23, 30), QTimeZone("Europe/London")));
    const auto oldest = record(u"oldest"_s, inBerlin(1, 12, 0));
    // Out of order, as a list merged from elsewhere might be.
    const HistoryRecords records {laterToday, earlyToday, oldest, lateYesterday, older};

    // The pair gives the playing record first and the loading one second. Here earlyToday plays
    // while laterToday loads, as the checks on the rows below expect.
    const auto sections = historyDaySections(records, {earlyToday->id, laterToday->id}, march6());
    // Has to stop the test on a mismatch, because the loop below uses the section's index for
    // arrays of four entries.
    ASSERT_EQ(sections.size(), 4);
    // Days without a record get no section: the 2nd is missing, and so is the 3rd, as its only
    // record belongs to the 4th in Berlin.
    const QDate expectedDays[] {
        QDate(2025, 3, 6), QDate(2025, 3, 5), QDate(2025, 3, 4), QDate(2025, 3, 1)};
    const QString expectedTitles[] {L10n::string(u"history.today"),
        L10n::string(u"history.yesterday"), u"Mar 4, 2025"_s, u"Mar 1, 2025"_s};
    for (qsizetype index = 0; index < sections.size(); ++index) {
        EXPECT_EQ(sections[index].date, expectedDays[index]);
        EXPECT_EQ(historyDayTitle(sections[index].date, march6()), expectedTitles[index]);
    }
    const auto &today = sections[0].rows;
    ASSERT_EQ(today.size(), 2);
    EXPECT_EQ(today[0].record, laterToday);
    EXPECT_EQ(today[1].record, earlyToday);
    // The divider goes with the later of two rows. The first row of a section has none, so a
    // section with a single row shows none at all.
    EXPECT_FALSE(today[0].hasDivider);
    EXPECT_TRUE(today[1].hasDivider);
    EXPECT_EQ(today[0].playback, HistoryRowPlayback::loading);
    EXPECT_EQ(today[1].playback, HistoryRowPlayback::playing);
    EXPECT_EQ(sections[1].rows[0].playback, HistoryRowPlayback::idle);
    EXPECT_EQ(sections[2].rows[0].record, older);
    EXPECT_FALSE(sections[2].rows[0].hasDivider);

    // With neither id set, no row may come out as playing or loading, whatever its day.
    for (const auto &section : historyDaySections(records, {}, march6())) {
        for (const auto &row : section.rows)
            EXPECT_EQ(row.playback, HistoryRowPlayback::idle);
    }
}

TEST(HistoryPageContentTest, OlderDaysAreWrittenInTheUsersLocaleNotTheInterfaceLanguage)
{
    HistoryCalendar german = march6();
    german.locale = QLocale(u"de_DE"_s);
    // Only the locale differs from march6(), and day order, month name and punctuation all follow
    // it.
    EXPECT_EQ(historyDayTitle(QDate(2025, 3, 4), german), u"4. März 2025"_s);
    // The year is written for 2024 and, above, for the calendar's own year 2025 alike, so a day of
    // the current year is not shortened.
    EXPECT_EQ(historyDayTitle(QDate(2024, 12, 31), march6()), u"Dec 31, 2024"_s);
}

} // namespace
