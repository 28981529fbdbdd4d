/*
 * Weighs the ticks on an import preview against the store's current terms, matching by normalized
 * key instead of raw text. The constructor fills two lists parallel to the preview's candidates,
 * so one index reaches a candidate, its key and its character count. selectAll, evaluate and
 * selectedCandidates each build the store's key set afresh and apply the same isImportable test,
 * so for the same items the rows shown ticked are the ones handed over. Ticks are held by id and
 * filtered when read, not removed when the store changes.
 */
#include "Vocabulary/VocabularyPage/VocabularyImportSelection.h"

#include "Support/Unicode.h"
#include "Vocabulary/PersonalVocabularyRules.h"

namespace Quillo {

namespace {

using Status = PersonalVocabularyImportCandidateStatus;

// Terms that fail to normalize are skipped and terms sharing a key collapse into one entry, so the
// set can be smaller than `items`.
QSet<QString> keysOf(const QList<PersonalVocabularyTerm> &items)
{
    QSet<QString> keys;
    keys.reserve(items.size());
    for (const PersonalVocabularyTerm &item : items) {
        if (const auto normalized = normalizedVocabularyTerm(item.term))
            keys.insert(normalized.value().key);
    }
    return keys;
}

} // namespace

VocabularyImportSelection::VocabularyImportSelection(PersonalVocabularyImportPreview preview)
    : m_preview(std::move(preview))
{
    keys.reserve(m_preview.candidates.size());
    characterCounts.reserve(m_preview.candidates.size());
    for (const PersonalVocabularyImportCandidate &candidate : m_preview.candidates) {
        const auto normalized = normalizedVocabularyTerm(candidate.term);
        // A term that fails to normalize still gets an entry, an empty one, to keep this list in
        // step with the candidates; isImportable turns it away.
        keys.append(normalized ? normalized.value().key : QString());
        characterCounts.append(Unicode::scalarCount(candidate.term));
        if (candidate.status == Status::available)
            m_selectedIDs.insert(candidate.id);
    }
}

bool VocabularyImportSelection::isImportable(qsizetype index, const QSet<QString> &storeKeys) const
{
    return m_preview.candidates[index].status == Status::available && !keys[index].isEmpty()
        && !storeKeys.contains(keys[index]);
}

void VocabularyImportSelection::selectAll(const QList<PersonalVocabularyTerm> &items)
{
    const QSet<QString> storeKeys = keysOf(items);
    m_selectedIDs.clear();
    for (qsizetype index = 0; index < m_preview.candidates.size(); ++index) {
        if (isImportable(index, storeKeys))
            m_selectedIDs.insert(m_preview.candidates[index].id);
    }
}

void VocabularyImportSelection::selectNone()
{
    m_selectedIDs.clear();
}

// The id is not checked against the preview: an unknown one ticks no row, yet it still counts for
// canSelectNone.
void VocabularyImportSelection::setSelected(const QUuid &id, bool selected)
{
    if (selected)
        m_selectedIDs.insert(id);
    else
        m_selectedIDs.remove(id);
}

QList<PersonalVocabularyImportCandidate> VocabularyImportSelection::selectedCandidates(
    const QList<PersonalVocabularyTerm> &items) const
{
    const QSet<QString> storeKeys = keysOf(items);
    QList<PersonalVocabularyImportCandidate> selected;
    for (qsizetype index = 0; index < m_preview.candidates.size(); ++index) {
        if (isImportable(index, storeKeys)
            && m_selectedIDs.contains(m_preview.candidates[index].id))
            selected.append(m_preview.candidates[index]);
    }
    return selected;
}

VocabularyImportSheetContent VocabularyImportSelection::evaluate(
    const VocabularyImportStoreState &store) const
{
    const QSet<QString> storeKeys = keysOf(store.items);
    const qsizetype count = m_preview.candidates.size();
    VocabularyImportSheetContent content;
    content.displayStatus.reserve(count);
    content.isTicked.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const PersonalVocabularyImportCandidate &candidate = m_preview.candidates[index];
        const bool importable = isImportable(index, storeKeys);
        // A tick whose term has since entered the store shows as cleared while its id stays in the
        // set, so it comes back if the store loses that term.
        const bool ticked = importable && m_selectedIDs.contains(candidate.id);
        Status shown = candidate.status;
        if (shown == Status::available && !importable)
            shown = Status::existing;
        content.displayStatus.append(shown);
        content.isTicked.append(ticked);
        if (importable)
            ++content.importableCount;
        if (ticked) {
            ++content.selectedCount;
            content.selectedCharacterCount += characterCounts[index];
        }
    }
    // With 5 candidates, 3 importable and 2 of those ticked, and 10 terms in the store, otherCount
    // is 2 and resultingTermCount is 12.
    content.otherCount = count - content.importableCount;
    content.resultingTermCount = store.items.size() + content.selectedCount;
    content.resultingCharacterCount = store.totalCharacterCount + content.selectedCharacterCount;
    // At this point canConfirm covers only the selection and the limits. The status line below
    // relies on that; with the busy flags already mixed in, a refresh would be reported as
    // selectionLimit.
    content.canConfirm = content.selectedCount > 0
        && content.resultingTermCount <= PersonalVocabularyLimits::standardMaxTerms
        && content.resultingCharacterCount <= PersonalVocabularyLimits::standardMaxTotalCharacters;

    if (store.error)
        content.statusLine = VocabularyImportStatusLine::storeError;
    else if (!content.canConfirm && content.selectedCount > 0)
        content.statusLine = VocabularyImportStatusLine::selectionLimit;
    else if (content.importableCount == 0)
        content.statusLine = VocabularyImportStatusLine::noCandidates;

    content.canToggle = !store.isMutating;
    content.canCancel = !store.isMutating;
    content.canSelectAll = !store.isMutating && content.importableCount > 0;
    // Reads the raw ids, so clearing stays possible when the remaining ticks belong to candidates
    // that can no longer be imported.
    content.canSelectNone = !store.isMutating && !m_selectedIDs.isEmpty();
    content.canConfirm = content.canConfirm && !store.isMutating && !store.isRefreshing;
    return content;
}

} // namespace Quillo
