#pragma once

#include "Support/Result.h"
#include "Vocabulary/PersonalVocabularyError.h"
#include "Vocabulary/PersonalVocabularySnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The vocabulary's one normalisation rule, the validation of every snapshot from the server or
// the cache, the context terms of a dictation and the local pre-checks of the store's changes.
// Pure functions: no state, no input or output, no localization. Lengths and totals count
// Unicode scalars; texts compare by canonical equivalence. Every check stops at the first rule
// that fails, in the order written here, which decides the error the user sees.
namespace Quillo {

struct NormalizedVocabularyTerm
{
    // What is stored, sent and shown.
    QString term;
    // The term lower-cased, in Normalization Form C; terms with equal keys are duplicates. Only
    // ever kept in memory.
    QString key;

    bool operator==(const NormalizedVocabularyTerm &) const = default;
};

// Rejects control and format characters, applies NFKC, collapses every run of white-space
// characters (grapheme clusters whose first scalar has White_Space, taken whole with their
// marks) into one space and trims both ends, then requires 1 to 60 scalars with at least one
// letter, mark or number. Fails with `invalidTerm`. Idempotent.
Result<NormalizedVocabularyTerm, PersonalVocabularyError> normalizedVocabularyTerm(
    const QString &raw);

// Whether at least one scalar of `text` passes `inSet`; false for the empty text.
bool containsAnyScalar(const QString &text, bool (*inSet)(char32_t));

// Nothing for a valid snapshot: revision 0 or more, the standard limits, at most 200 items, each
// with a server record id, a UUID as client id, a term already normalised and a key not seen
// before, and at most 4000 scalars in all. A stored term that cannot be normalised at all gives
// `invalidTerm`; every other broken rule `invalidResponse`.
std::optional<PersonalVocabularyError> validateVocabularySnapshot(
    const PersonalVocabularySnapshot &snapshot);

// The items' terms in order when the items form a valid snapshot, else none at all.
QStringList dictationVocabularyTerms(const QList<PersonalVocabularyTerm> &items);
// `terms` unchanged when they are at most 200 normalised terms without duplicates and with at
// most 4000 scalars in all; otherwise empty.
QStringList validatedContextTerms(const QStringList &terms);

// What adding `raw` to `items` would break: `invalidTerm`, `termCountLimit`, `duplicateTerm` or
// `totalCharacterLimit`.
std::optional<PersonalVocabularyError> checkVocabularyAddition(
    const QString &raw, const QList<PersonalVocabularyTerm> &items);
// What changing the item `id` to `raw` would break: `invalidTerm`, `invalidResponse` (no such
// item), `duplicateTerm` or `totalCharacterLimit`. The item never duplicates its own new text.
std::optional<PersonalVocabularyError> checkVocabularyEdit(
    const QString &id, const QString &raw, const QList<PersonalVocabularyTerm> &items);
// What importing `terms` into `items` would break: `termCountLimit` (none, or more than 200 in
// the import or in all), `invalidTerm`, `duplicateTerm` or `totalCharacterLimit`.
std::optional<PersonalVocabularyError> checkVocabularyImport(
    const QStringList &terms, const QList<PersonalVocabularyTerm> &items);

} // namespace Quillo
