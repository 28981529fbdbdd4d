/*
 * Sorts the raw terms of an import by comparing normalised keys, and prepares a readable text for
 * those that fail. One key set is filled from the vocabulary beforehand, the other grows as the
 * source is walked, so the order of the source decides which of two equal terms counts as the
 * duplicate.
 */
#include "Vocabulary/PersonalVocabularyImportPreview.h"

#include "Localization/L10n.h"
#include "Support/Unicode.h"
#include "Vocabulary/PersonalVocabularyRules.h"

#include <QSet>

namespace Quillo {
namespace {

constexpr std::size_t maximumDisplayScalars = 120;

} // namespace

PersonalVocabularyImportPreview buildVocabularyImportPreview(PersonalVocabularyImportSource source,
    const QStringList &rawTerms, const QList<PersonalVocabularyTerm> &currentItems)
{
    using Status = PersonalVocabularyImportCandidateStatus;
    QSet<QString> currentKeys;
    for (const PersonalVocabularyTerm &item : currentItems) {
        // A current item that cannot be normalised has no key and so matches nothing.
        if (const auto normalized = normalizedVocabularyTerm(item.term))
            currentKeys.insert(normalized.value().key);
    }

    PersonalVocabularyImportPreview preview {QUuid::createUuid(), source, {}};
    preview.candidates.reserve(rawTerms.size());
    QSet<QString> seenKeys;
    for (const QString &raw : rawTerms) {
        const auto normalized = normalizedVocabularyTerm(raw);
        if (!normalized) {
            preview.candidates.append(
                {QUuid::createUuid(), vocabularyCandidateDisplayText(raw), Status::invalid});
            continue;
        }
        const QString &key = normalized.value().key;
        // The key is recorded even when the term already exists. With "Alpha" in the vocabulary, a
        // source of "alpha", "ALPHA" gives `existing`, then `sourceDuplicate`.
        Status status = Status::sourceDuplicate;
        if (!seenKeys.contains(key)) {
            seenKeys.insert(key);
            status = currentKeys.contains(key) ? Status::existing : Status::available;
        }
        preview.candidates.append({QUuid::createUuid(), normalized.value().term, status});
    }
    return preview;
}

QString vocabularyCandidateDisplayText(const QString &raw)
{
    // Replacing comes before trimming, so a control character at either end stays visible as
    // U+FFFD and is not trimmed away.
    std::u32string scalars = Unicode::scalars(raw);
    for (char32_t &scalar : scalars) {
        if (Unicode::isControlOrFormat(scalar))
            scalar = U'\uFFFD';
    }
    const QString shown
        = Unicode::trimmed(QString::fromUcs4(scalars.data(), qsizetype(scalars.size())));
    if (shown.isEmpty())
        return L10n::string(u"vocabulary.import.invalid_empty");
    // Cutting by scalars never splits a surrogate pair. A text of 121 scalars shows 120 and the
    // ellipsis.
    scalars = Unicode::scalars(shown);
    if (scalars.size() <= maximumDisplayScalars)
        return shown;
    return QString::fromUcs4(scalars.data(), qsizetype(maximumDisplayScalars)) + QChar(0x2026);
}

} // namespace Quillo
