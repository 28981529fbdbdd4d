#pragma once

#include "Support/Result.h"
#include "Vocabulary/PersonalVocabularySnapshot.h"
#include "Vocabulary/PersonalVocabularyTransfer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace Quillo {

enum class PersonalVocabularyImportSource { csv, txt, contacts };

enum class PersonalVocabularyImportCandidateStatus {
    // Valid, the first of its key in the source, and not in the vocabulary: the only status
    // that can be imported.
    available,
    // Valid, the first of its key in the source, and already in the vocabulary.
    existing,
    // Valid, but an earlier entry of the source has the same key.
    sourceDuplicate,
    // Fails normalisation.
    invalid,
};

struct PersonalVocabularyImportCandidate
{
    // Sent as the term's client term id when the candidate is imported.
    QUuid id;
    // The normalised term; for an invalid candidate the text shown for it.
    QString term;
    PersonalVocabularyImportCandidateStatus status
        = PersonalVocabularyImportCandidateStatus::invalid;

    bool operator==(const PersonalVocabularyImportCandidate &) const = default;
};

// A prepared import: one candidate per raw term of the source, in its order; nothing dropped.
struct PersonalVocabularyImportPreview
{
    QUuid id;
    PersonalVocabularyImportSource source = PersonalVocabularyImportSource::csv;
    QList<PersonalVocabularyImportCandidate> candidates;

    bool operator==(const PersonalVocabularyImportPreview &) const = default;
};

// The preview of an import source, or why there is none.
using VocabularyImportPreviewResult
    = Result<PersonalVocabularyImportPreview, Failure<PersonalVocabularyTransferError>>;

// Classifies each raw term against the normalisation rule, the earlier entries of the source
// and the keys of `currentItems`. Linear in the entries; never fails.
PersonalVocabularyImportPreview buildVocabularyImportPreview(PersonalVocabularyImportSource source,
    const QStringList &rawTerms, const QList<PersonalVocabularyTerm> &currentItems);

// The text shown for an invalid entry: control and format characters as U+FFFD, trimmed, at most
// 120 scalars followed by "…"; the localized "vocabulary.import.invalid_empty" when nothing is
// left.
QString vocabularyCandidateDisplayText(const QString &raw);

} // namespace Quillo
