/*
 * Turns a snapshot of the page's state into the values its widgets show, reading neither widgets
 * nor the store. `make` settles permissions, banners and meters first, then chooses between
 * loading, an empty state and rows, passing the items through `visibleVocabularyTerms` on the way.
 * That search runs on ICU and compares letters by the interface language, which also sets the
 * digits of the counts; export names and import extensions do not depend on it. Nothing is kept
 * between calls, so the caller has to call `make` again after a change.
 */
#include "Vocabulary/VocabularyPage/PersonalVocabularyPageContent.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <QFileInfo>
#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillo {

namespace {

constexpr double warningFraction = 0.9;

// Borrows the buffer of `text` without copying, so the string must outlive ICU's use of the
// pointer.
const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// Finds one pattern in texts at the collator's primary strength: letters compare without case
// or accents, as `locale` orders them. One search serves a whole list.
class PrimaryStrengthSearch
{
public:
    // ICU keeps the pointers it is given, so the search is opened on the member copy, which lives
    // as long as the search does, and not on the parameter.
    PrimaryStrengthSearch(const QString &pattern, const QLocale &locale) : pattern(pattern)
    {
        UErrorCode status = U_ZERO_ERROR;
        // ICU refuses an empty text, so the search opens on the pattern itself.
        search = usearch_open(icuText(this->pattern), int32_t(this->pattern.size()),
            icuText(this->pattern), int32_t(this->pattern.size()),
            locale.name().toUtf8().constData(), nullptr, &status);
        // Without a search, `isFoundIn` falls back to Qt's comparison, which ignores case but
        // still tells accents apart.
        if (U_FAILURE(status)) {
            usearch_close(search);
            search = nullptr;
            return;
        }
        // At primary strength "resume" finds "Résumé" in an English locale. The search was
        // prepared at the collator's former strength, so it must be reset for the new one to
        // count.
        ucol_setStrength(usearch_getCollator(search), UCOL_PRIMARY);
        usearch_reset(search);
    }
    ~PrimaryStrengthSearch() { usearch_close(search); }
    // A copy would close the same ICU search a second time.
    PrimaryStrengthSearch(const PrimaryStrengthSearch &) = delete;
    PrimaryStrengthSearch &operator=(const PrimaryStrengthSearch &) = delete;

    bool isFoundIn(const QString &text) const
    {
        if (!search)
            return text.contains(pattern, Qt::CaseInsensitive);
        // An empty text cannot hold the pattern, and ICU would report it as an error.
        if (text.isEmpty())
            return false;
        UErrorCode status = U_ZERO_ERROR;
        // Both calls share `status`: if setting the text fails, `usearch_first` does nothing and
        // the term counts as not found.
        usearch_setText(search, icuText(text), int32_t(text.size()), &status);
        const int32_t found = usearch_first(search, &status);
        return U_SUCCESS(status) && found != USEARCH_DONE;
    }

private:
    QString pattern;
    UStringSearch *search = nullptr;
};

} // namespace

QList<PersonalVocabularyTerm> visibleVocabularyTerms(
    const QList<PersonalVocabularyTerm> &items, const QString &query, const QLocale &locale)
{
    const QString trimmed = Unicode::trimmed(query);
    if (trimmed.isEmpty())
        return items;
    const PrimaryStrengthSearch search(trimmed, locale);
    QList<PersonalVocabularyTerm> kept;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(kept),
        [&](const PersonalVocabularyTerm &item) { return search.isFoundIn(item.term); });
    return kept;
}

QString vocabularyNumber(std::int64_t value)
{
    return QLocale(L10n::localeIdentifier()).toString(qint64(value));
}

VocabularyUsageMeter vocabularyUsageMeter(QStringView key, std::int64_t count, std::int64_t maximum)
{
    // `maximum` must be above zero. The warning uses the unclamped value: 190 of 200 gives 0.95
    // and warns, while 250 of 200 gives 1.25, which fills the bar to 1.0 and warns too.
    const double fraction = double(count) / double(maximum);
    return {L10n::format(key, {vocabularyNumber(count), vocabularyNumber(maximum)}),
        std::clamp(fraction, 0.0, 1.0), fraction >= warningFraction};
}

QString vocabularyExportFileName(const QDate &date, PersonalVocabularyTransferFormat format)
{
    return u"Quillo-Personal-Dictionary-%1.%2"_s.arg(QLocale::c().toString(date, u"yyyy-MM-dd"_s),
        format == PersonalVocabularyTransferFormat::csv ? u"csv"_s : u"txt"_s);
}

std::optional<PersonalVocabularyTransferFormat> vocabularyImportFormat(const QString &path)
{
    // What follows the last dot decides: "terms.old.CSV" is csv, "terms.csv.gz" is neither format.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"csv")
        return PersonalVocabularyTransferFormat::csv;
    if (extension == u"txt")
        return PersonalVocabularyTransferFormat::txt;
    return std::nullopt;
}

QString vocabularyImportCompleteNotice(std::int64_t created, std::int64_t skippedExisting)
{
    return L10n::format(u"vocabulary.import.complete",
        {vocabularyNumber(created), vocabularyNumber(skippedExisting)});
}

PersonalVocabularyPageContent PersonalVocabularyPageContent::make(
    const PersonalVocabularyPageState &state)
{
    PersonalVocabularyPageContent content;
    const bool isBusy = state.isRefreshing || state.isMutating;
    const bool hasItems = !state.items.isEmpty();
    // An import needs an idle store, whereas an export reads the items already held and may run
    // while the store is busy.
    content.canImport = !isBusy && !state.isPreparingImport;
    content.canExport = hasItems && !state.isPreparingImport;
    if (state.transferError)
        content.transferBanner = {localizedDescription(*state.transferError), true};
    else if (state.transferNotice)
        content.transferBanner = {*state.transferNotice, false};

    // A running refresh hides the offline mark, even when the items shown come from the cache.
    if (state.isRefreshing)
        content.syncState = VocabularySyncState::syncing;
    else if (state.isUsingCache)
        content.syncState = VocabularySyncState::offlineCache;
    content.termsMeter = vocabularyUsageMeter(
        u"vocabulary.usage.terms", state.items.size(), PersonalVocabularyLimits::standardMaxTerms);
    content.charactersMeter = vocabularyUsageMeter(u"vocabulary.usage.characters",
        state.totalCharacterCount, PersonalVocabularyLimits::standardMaxTotalCharacters);

    content.canAdd = !isBusy && !Unicode::trimmed(state.newTerm).isEmpty();
    if (state.error)
        content.errorBanner = {localizedDescription(*state.error),
            !state.isUsingCache && !hasItems && !state.isRefreshing};

    content.showsClearAll = hasItems;
    content.showsSearch = hasItems;
    content.canChange = !isBusy;
    content.canSaveEdit = !isBusy && !state.editingTerm.isEmpty();
    // Covers the time before the first load has finished; a later refresh leaves the rows in
    // place. The early returns here and below let at most one of loading, empty state and rows be
    // set.
    if (!state.hasLoaded && state.isRefreshing) {
        content.isLoading = true;
        return content;
    }
    if (!hasItems) {
        content.emptyState = {u"text.book.closed"_s, L10n::string(u"vocabulary.empty.title"),
            L10n::string(u"vocabulary.empty.detail")};
        return content;
    }
    const auto visible
        = visibleVocabularyTerms(state.items, state.query, QLocale(L10n::localeIdentifier()));
    if (visible.isEmpty()) {
        content.emptyState = {u"magnifyingglass"_s, L10n::string(u"vocabulary.search.empty.title"),
            L10n::string(u"vocabulary.search.empty.detail")};
        return content;
    }
    content.rows.reserve(visible.size());
    // Terms hold at most 60 characters: each count is worded once.
    QHash<qsizetype, QString> counts;
    for (const PersonalVocabularyTerm &term : visible) {
        const qsizetype count = Unicode::scalarCount(term.term);
        // `worded` is used before the next insertion, which may rehash the table and invalidate
        // it.
        auto worded = counts.constFind(count);
        if (worded == counts.cend())
            worded = counts.insert(
                count, L10n::format(u"vocabulary.term.characters", {vocabularyNumber(count)}));
        content.rows.append({term, *worded, state.editingID == term.id});
    }
    return content;
}

} // namespace Quillo
