/*
 * Checks the rules that turn the vocabulary page's state into what the page shows, without making
 * a widget. Most tests fill in a PersonalVocabularyPageState, pass it to
 * PersonalVocabularyPageContent::make and compare the plain values that come back. Others call
 * free functions directly, for the search, the usage meters, the file names and the file formats.
 * The last one goes through the source string tables and needs no page state. Loops over cases
 * mostly leave a trace, so that a failure names the case it came from.
 */
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include "Fakes/SourceStringTables.h"
#include "Fakes/VocabularyTerms.h"
#include "Localization/L10n.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Format = PersonalVocabularyTransferFormat;

// Reduces terms to their texts in the same order, so that expected lists can be written as plain
// strings without the terms' IDs.
QStringList termsOf(const QList<PersonalVocabularyTerm> &items)
{
    QStringList terms;
    for (const PersonalVocabularyTerm &item : items)
        terms.append(item.term);
    return terms;
}

// Builds the state that follows a successful load. Setting hasLoaded matters even for an empty
// list: without it the page counts as being on its first load, and a refresh shows the loading
// state instead of the empty one.
PersonalVocabularyPageState loaded(const QStringList &terms)
{
    PersonalVocabularyPageState state;
    state.items = vocabularyTerms(terms);
    state.hasLoaded = true;
    // size() counts UTF-16 units while a row counts Unicode scalars: "🇸🇪 Kiruna" adds 4 + 1 + 6 =
    // 11 here, and its row shows 9.
    for (const QString &term : terms)
        state.totalCharacterCount += term.size();
    return state;
}

TEST(PersonalVocabularyPageContentTest, TheSearchIgnoresCaseAndAccentsAndKeepsTheStoresOrder)
{
    // The terms are not in alphabetical order, with Zoë second, so a blank query would reveal a
    // list that had been sorted on the way.
    const auto items
        = vocabularyTerms({u"Café Noir"_s, u"Zoë"_s, u"orbit"_s, u"Straße"_s, u"ORBITAL"_s});
    struct Case
    {
        QString query;
        QStringList shown;
    };
    // A query of blanks counts as no query and shows the whole list, and blanks around a word are
    // dropped. The match may be a part of the term, so "orbit" also finds "ORBITAL", and ß matches
    // ss.
    const Case cases[] = {
        {u""_s, termsOf(items)},
        {u" \n "_s, termsOf(items)},
        {u"orbit"_s, {u"orbit"_s, u"ORBITAL"_s}},
        {u"  Orbit\n"_s, {u"orbit"_s, u"ORBITAL"_s}},
        {u"cafe"_s, {u"Café Noir"_s}},
        {u"ZOE"_s, {u"Zoë"_s}},
        {u"strasse"_s, {u"Straße"_s}},
        {u"xyz"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(termsOf(visibleVocabularyTerms(items, c.query, QLocale(u"en_US"_s))), c.shown);
    }
}

// The warning begins at exactly nine tenths: 180 of 200 is 0.9 and warns, 179 of 200 is 0.895 and
// does not. 4100 of 4000 would be 1.025, but the fraction is held at 1, so a meter over its
// maximum is simply full.
TEST(PersonalVocabularyPageContentTest, MetersTurnOrangeFromNinetyPercent)
{
    struct Case
    {
        QStringView key;
        std::int64_t count;
        std::int64_t maximum;
        double fraction;
        bool isWarning;
    };
    const Case cases[] = {
        {u"vocabulary.usage.terms", 0, 200, 0, false},
        {u"vocabulary.usage.terms", 179, 200, 0.895, false},
        {u"vocabulary.usage.terms", 180, 200, 0.9, true},
        {u"vocabulary.usage.terms", 199, 200, 0.995, true},
        {u"vocabulary.usage.characters", 3599, 4000, 0.89975, false},
        {u"vocabulary.usage.characters", 3600, 4000, 0.9, true},
        {u"vocabulary.usage.characters", 4100, 4000, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        const VocabularyUsageMeter meter = vocabularyUsageMeter(c.key, c.count, c.maximum);
        EXPECT_DOUBLE_EQ(meter.fraction, c.fraction);
        EXPECT_EQ(meter.isWarning, c.isWarning);
        // The expected counts are grouped the English way, 3599 as "3,599", so the comparison
        // holds while the interface language is English.
        EXPECT_EQ(meter.label,
            L10n::format(c.key,
                {QLocale(u"en"_s).toString(qint64(c.count)),
                    QLocale(u"en"_s).toString(qint64(c.maximum))}));
    }
}

// Import needs the store at rest: a refresh, a running change or a source being read each turn it
// off. Export needs at least one term and no source being read, and stays available during a
// refresh or a change.
TEST(PersonalVocabularyPageContentTest, MenusFollowTheStoreAndThePreparation)
{
    struct Case
    {
        const char *name;
        QStringList terms;
        bool isRefreshing;
        bool isMutating;
        bool isPreparingImport;
        bool canImport;
        bool canExport;
    };
    const Case cases[] = {
        {"an empty store at rest", {}, false, false, false, true, false},
        {"a refresh of a non-empty store", {u"Orbit"_s}, true, false, false, false, true},
        {"a change running", {u"Orbit"_s}, false, true, false, false, true},
        {"a source being read", {u"Orbit"_s}, false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PersonalVocabularyPageState state = loaded(c.terms);
        state.isRefreshing = c.isRefreshing;
        state.isMutating = c.isMutating;
        state.isPreparingImport = c.isPreparingImport;
        const auto content = PersonalVocabularyPageContent::make(state);
        EXPECT_EQ(content.canImport, c.canImport);
        EXPECT_EQ(content.canExport, c.canExport);
    }
}

// The button asks for something other than blanks and for no change running. Whether the term is
// acceptable is decided when it is added, so that the user gets a message: 61 letters enable the
// button, and the add itself then refuses them.
TEST(PersonalVocabularyPageContentTest, TheAddButtonWantsTextButNotAValidTerm)
{
    struct Case
    {
        QString newTerm;
        bool isMutating;
        bool canAdd;
    };
    const Case cases[] = {
        {u""_s, false, false},
        {u"   "_s, false, false},
        {QString(61, u'a'), false, true},
        {u"---"_s, false, true},
        {u"Orbit"_s, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newTerm.toStdString());
        PersonalVocabularyPageState state = loaded({});
        state.newTerm = c.newTerm;
        state.isMutating = c.isMutating;
        EXPECT_EQ(PersonalVocabularyPageContent::make(state).canAdd, c.canAdd);
    }
}

TEST(PersonalVocabularyPageContentTest, TheListShowsLoadingEmptyNoMatchOrRows)
{
    // Nothing has loaded yet and a refresh runs: this combination gives the loading state, and the
    // empty state must stay away meanwhile.
    PersonalVocabularyPageState firstLoad;
    firstLoad.isRefreshing = true;
    const auto loading = PersonalVocabularyPageContent::make(firstLoad);
    EXPECT_TRUE(loading.isLoading);
    EXPECT_FALSE(loading.emptyState);
    EXPECT_EQ(loading.syncState, VocabularySyncState::syncing);

    // Loaded once, with no terms, and then a network error: the empty state and the banner with
    // its retry stand together.
    PersonalVocabularyPageState failed = loaded({});
    failed.error = PersonalVocabularyError::network;
    const auto empty = PersonalVocabularyPageContent::make(failed);
    EXPECT_FALSE(empty.isLoading);
    EXPECT_EQ(empty.emptyState->symbol, u"text.book.closed"_s);
    EXPECT_EQ(empty.errorBanner,
        VocabularyErrorBanner({L10n::string(u"vocabulary.error.network"), true}));
    EXPECT_FALSE(empty.showsSearch);
    EXPECT_FALSE(empty.showsClearAll);
    // A later refresh does not bring the loading state back, because hasLoaded is still set.
    failed.isRefreshing = true;
    EXPECT_FALSE(PersonalVocabularyPageContent::make(failed).isLoading);

    // With terms from the cache the sync state already says that the page is offline, and the same
    // network error comes without a retry. The search field stays although no term matches, or the
    // user could not clear the query.
    PersonalVocabularyPageState cached = loaded({u"Orbit"_s, u"Kiruna"_s});
    cached.isUsingCache = true;
    cached.error = PersonalVocabularyError::network;
    cached.query = u"zzz"_s;
    const auto noMatch = PersonalVocabularyPageContent::make(cached);
    EXPECT_EQ(noMatch.syncState, VocabularySyncState::offlineCache);
    EXPECT_EQ(noMatch.emptyState->symbol, u"magnifyingglass"_s);
    EXPECT_FALSE(noMatch.errorBanner->showsRetry);
    EXPECT_TRUE(noMatch.showsSearch);

    // The row being edited is found by its ID and not by its place: Kiruna is the second item but
    // the first visible row.
    cached.query = u"kir"_s;
    cached.editingID = cached.items[1].id;
    const auto rows = PersonalVocabularyPageContent::make(cached).rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].term.term, u"Kiruna"_s);
    EXPECT_TRUE(rows[0].isEditing);
    EXPECT_EQ(rows[0].characterCount, L10n::format(u"vocabulary.term.characters", {u"6"_s}));
}

// The flag is two scalars, so the row counts 2 + 1 + 6 = 9. Saving an edit is enabled by any text,
// even three blanks, whereas the add button ignores blanks.
TEST(PersonalVocabularyPageContentTest, RowsCountScalarsAndSavingNeedsUntrimmedText)
{
    PersonalVocabularyPageState state = loaded({u"🇸🇪 Kiruna"_s});
    EXPECT_EQ(PersonalVocabularyPageContent::make(state).rows[0].characterCount,
        L10n::format(u"vocabulary.term.characters", {u"9"_s}));
    for (const auto &[text, canSave] : {std::pair {u""_s, false}, std::pair {u"   "_s, true}}) {
        state.editingTerm = text;
        EXPECT_EQ(PersonalVocabularyPageContent::make(state).canSaveEdit, canSave);
    }
}

TEST(PersonalVocabularyPageContentTest, TheTransferBannerPrefersTheError)
{
    PersonalVocabularyPageState state;
    EXPECT_FALSE(PersonalVocabularyPageContent::make(state).transferBanner);
    state.transferNotice = u"Saved"_s;
    EXPECT_EQ(PersonalVocabularyPageContent::make(state).transferBanner,
        VocabularyTransferBanner({u"Saved"_s, false}));
    // The notice is still set here, so this shows that the error wins over it and not merely that
    // it is shown.
    state.transferError = PersonalVocabularyTransferError::invalidCSV;
    EXPECT_EQ(PersonalVocabularyPageContent::make(state).transferBanner,
        VocabularyTransferBanner({L10n::string(u"vocabulary.import.error.csv"), true}));
}

// Month and day are padded to two digits, so names sort by date. The import format comes from the
// file's extension in any case of letters; "text" and a missing extension give no format.
TEST(PersonalVocabularyPageContentTest, FileNamesAndFormats)
{
    EXPECT_EQ(vocabularyExportFileName(QDate(2026, 3, 5), Format::csv),
        u"Quillo-Personal-Dictionary-2026-03-05.csv"_s);
    EXPECT_EQ(vocabularyExportFileName(QDate(2026, 12, 25), Format::txt),
        u"Quillo-Personal-Dictionary-2026-12-25.txt"_s);

    struct Case
    {
        QString path;
        std::optional<Format> format;
    };
    const Case cases[] = {
        {u"/home/a/terms.csv"_s, Format::csv},
        {u"/home/a/TERMS.CSV"_s, Format::csv},
        {u"/home/a/terms.Txt"_s, Format::txt},
        {u"/home/a/terms.text"_s, std::nullopt},
        {u"/home/a/terms"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vocabularyImportFormat(c.path), c.format) << c.path.toStdString();
}

// Counts are filled in with the interface language's digits and grouping: the fixed numbers that
// the texts spell out must look the same beside them, not "٦ من ٢٠٠" next to "200 … 4,000".
TEST(PersonalVocabularyPageContentTest, TextsWriteTheirNumbersAsTheInterfaceLanguageDoes)
{
    // The texts that spell out limits; "UTF-8" elsewhere is a name, not a number.
    const QStringList keys {u"vocabulary.limits.detail"_s, u"vocabulary.error.invalid_term"_s,
        u"vocabulary.error.term_limit"_s, u"vocabulary.error.total_limit"_s,
        u"vocabulary.import.error.file_too_large"_s, u"vocabulary.import.error.too_many_records"_s};
    // Digits, with groups of three after a comma, full stop, space or Arabic separator.
    const QRegularExpression number(
        u"\\p{Nd}+(?:[,. \\x{00A0}\\x{202F}\\x{066C}]\\p{Nd}{3})*(?!\\p{Nd})"_s);
    // Counts the numbers compared, so that the test cannot pass because the keys or the pattern
    // found nothing.
    int checked = 0;
    for (const QString &identifier : sourceStringTableIdentifiers()) {
        SCOPED_TRACE(identifier.toStdString());
        const auto table = sourceStringTable(identifier);
        ASSERT_TRUE(table);
        const QLocale locale(identifier);
        for (const auto &[key, text] : *table) {
            if (!keys.contains(key))
                continue;
            // The pattern's last part rejects a match that stops inside a run of digits: in "1
            // 4000" it falls back from "1 400" to "1", and "4000" is the next match.
            for (auto match = number.globalMatch(text); match.hasNext();) {
                const QString written = match.next().captured();
                qint64 value = 0;
                // Rebuilds the value from the digits of whichever script and skips the separators:
                // "4,000" goes 4, 40, 400, 4000. Printing it with the table's locale must give
                // back the same characters, so "4000" in the English table would fail.
                for (const QChar character : written) {
                    if (character.isDigit())
                        value = value * 10 + character.digitValue();
                }
                EXPECT_EQ(written, locale.toString(value)) << key.toStdString();
                ++checked;
            }
        }
    }
    // The numbers were found at all.
    EXPECT_GE(checked, sourceStringTableIdentifiers().size());
}

} // namespace
