#pragma once

#include "Vocabulary/PersonalVocabularyError.h"
#include "Vocabulary/PersonalVocabularyImportPreview.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Quillo {

// What the import sheet reads of the store.
struct VocabularyImportStoreState
{
    QList<PersonalVocabularyTerm> items;
    std::int64_t totalCharacterCount = 0;
    bool isMutating = false;
    bool isRefreshing = false;
    std::optional<PersonalVocabularyError> error;
};

enum class VocabularyImportStatusLine { none, storeError, selectionLimit, noCandidates };

// Everything the import sheet shows for one selection and one state of the store.
struct VocabularyImportSheetContent
{
    // The status each candidate's row shows, in the preview's order: `available` turns
    // `existing` once the store holds its key.
    QList<PersonalVocabularyImportCandidateStatus> displayStatus;
    // Per candidate: shown ticked.
    QList<bool> isTicked;
    qsizetype importableCount = 0;
    qsizetype otherCount = 0;
    qsizetype selectedCount = 0;
    std::int64_t selectedCharacterCount = 0;
    std::int64_t resultingTermCount = 0;
    std::int64_t resultingCharacterCount = 0;
    bool canConfirm = false;
    bool canSelectAll = false;
    bool canSelectNone = false;
    bool canToggle = false;
    bool canCancel = false;
    VocabularyImportStatusLine statusLine = VocabularyImportStatusLine::none;
};

// The selection of one import preview against the store's current vocabulary. The preview is
// fixed, so each candidate's key is worked out once; every evaluation then costs one key set of
// the store's items and one pass over the candidates. The selection is never trimmed to the
// limits: beyond them confirming is refused and the limit message shows.
class VocabularyImportSelection
{
public:
    // Starts with every `available` candidate ticked.
    explicit VocabularyImportSelection(PersonalVocabularyImportPreview preview);

    const PersonalVocabularyImportPreview &preview() const { return m_preview; }
    const QSet<QUuid> &selectedIDs() const { return m_selectedIDs; }

    // Ticks every candidate that can still be imported into `items`, beyond the limits too.
    void selectAll(const QList<PersonalVocabularyTerm> &items);
    void selectNone();
    void setSelected(const QUuid &id, bool selected);

    VocabularyImportSheetContent evaluate(const VocabularyImportStoreState &store) const;
    // The ticked candidates that can still be imported into `items`, in the preview's order.
    QList<PersonalVocabularyImportCandidate> selectedCandidates(
        const QList<PersonalVocabularyTerm> &items) const;

private:
    // Whether candidate `index` is `available` and its key is not among `storeKeys`.
    bool isImportable(qsizetype index, const QSet<QString> &storeKeys) const;

    PersonalVocabularyImportPreview m_preview;
    // Per candidate: its key, empty when its term has none.
    QList<QString> keys;
    QList<std::int64_t> characterCounts;
    QSet<QUuid> m_selectedIDs;
};

} // namespace Quillo
