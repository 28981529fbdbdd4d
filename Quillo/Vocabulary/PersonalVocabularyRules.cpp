/*
 * Decides which vocabulary terms are acceptable and when two count as the same. The checks all
 * rest on normalizedVocabularyTerm, which yields the text to store and the key to compare.
 * Snapshots and context terms must already be in that form, while additions, edits and imports are
 * normalised first and then measured against the current items. Nothing is kept between calls, so
 * a result holds just for the items passed in.
 */
#include "Vocabulary/PersonalVocabularyRules.h"

#include "Backend/ServerRecordIdentifier.h"
#include "Support/Unicode.h"
#include "Support/UuidText.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

namespace Quillo {
namespace {

constexpr std::int64_t maxTerms = PersonalVocabularyLimits::standardMaxTerms;
constexpr std::int64_t maxTermCharacters = PersonalVocabularyLimits::standardMaxTermCharacters;
constexpr std::int64_t maxTotalCharacters = PersonalVocabularyLimits::standardMaxTotalCharacters;

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Splits at every white-space character and joins the pieces with one space. A character is a
// grapheme cluster; it is white space when its first scalar is.
QString collapsedWhiteSpace(const QString &text)
{
    // White space only sets a flag, and the space is written when the next piece arrives. Leading
    // and trailing runs therefore leave nothing: "  a  b " gives "a b".
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    const auto appendPiece = [&](QStringView piece) {
        if (pendingSpace && !result.isEmpty())
            result.append(u' ');
        pendingSpace = false;
        result.append(piece);
    };
    // Without controls, every ASCII character is a cluster of its own.
    if (isAscii(text)) {
        // Testing for the plain space alone is enough because normalizedVocabularyTerm has already
        // rejected controls such as tab and newline. A caller without that check would see them
        // kept.
        for (const QChar c : text) {
            if (c == u' ')
                pendingSpace = true;
            else
                appendPiece(QStringView(&c, 1));
        }
        return result;
    }
    // The boundaries are offsets, with each neighbouring pair enclosing one cluster, so the loop
    // starts at 1 and looks back.
    const QList<qsizetype> boundaries = Unicode::graphemeBoundaries(text);
    for (qsizetype i = 1; i < boundaries.size(); ++i) {
        const QStringView character
            = QStringView(text).sliced(boundaries[i - 1], boundaries[i] - boundaries[i - 1]);
        const char32_t first = character.size() > 1 && character[0].isHighSurrogate()
                && character[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(character[0], character[1])
            : character[0].unicode();
        if (Unicode::isWhiteSpaceProperty(first))
            pendingSpace = true;
        else
            appendPiece(character);
    }
    return result;
}

// Composition must come last, because lower-casing can create a pair that composes: "H" with
// U+0331 has no composed form, but "h" with U+0331 becomes U+1E96.
QString comparisonKey(const QString &term)
{
    return Unicode::canonicalComposition(Unicode::lowercasedEachScalar(term));
}

// The key of a stored term, or none when it cannot be normalised.
std::optional<QString> keyOf(const PersonalVocabularyTerm &item)
{
    const auto normalized = normalizedVocabularyTerm(item.term);
    if (!normalized)
        return std::nullopt;
    return normalized.value().key;
}

std::int64_t totalScalars(const QList<PersonalVocabularyTerm> &items)
{
    std::int64_t total = 0;
    for (const PersonalVocabularyTerm &item : items)
        total += Unicode::scalarCount(item.term);
    return total;
}

} // namespace

bool containsAnyScalar(const QString &text, bool (*inSet)(char32_t))
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t scalar = text.at(i).unicode();
        // A valid pair is read as one scalar and its second half skipped. A lone surrogate is
        // tested as U+FFFD, so `inSet` never receives a surrogate.
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(scalar))
            scalar = U'\uFFFD';
        if (inSet(scalar))
            return true;
    }
    return false;
}

Result<NormalizedVocabularyTerm, PersonalVocabularyError> normalizedVocabularyTerm(
    const QString &raw)
{
    // Tested on the raw text, so "a<tab>b" is refused and does not become "a b".
    if (containsAnyScalar(raw, &Unicode::isControlOrFormat))
        return PersonalVocabularyError::invalidTerm;
    // NFKC runs first because it turns compatibility spaces such as U+00A0 into plain ones, and
    // because it can change the length: the single ligature U+FB01 becomes "fi" and counts as two
    // scalars.
    const QString term = collapsedWhiteSpace(Unicode::compatibilityComposition(raw));
    if (term.isEmpty() || Unicode::scalarCount(term) > maxTermCharacters
        || !containsAnyScalar(term, &Unicode::isAlphanumeric))
        return PersonalVocabularyError::invalidTerm;
    return NormalizedVocabularyTerm {term, comparisonKey(term)};
}

std::optional<PersonalVocabularyError> validateVocabularySnapshot(
    const PersonalVocabularySnapshot &snapshot)
{
    if (snapshot.revision < 0 || snapshot.limits != PersonalVocabularyLimits::standard()
        || snapshot.items.size() > maxTerms)
        return PersonalVocabularyError::invalidResponse;
    QSet<QString> keys;
    std::int64_t total = 0;
    for (const PersonalVocabularyTerm &item : snapshot.items) {
        if (!isServerRecordIdentifier(item.id) || !isUuidText(item.clientTermID))
            return PersonalVocabularyError::invalidResponse;
        const auto normalized = normalizedVocabularyTerm(item.term);
        if (!normalized)
            return normalized.error();
        // Composing the stored text lets a decomposed spelling pass, such as "e" with U+0301, but
        // not a compatibility form: U+FB01 differs from its normalised "fi".
        if (normalized.value().term != Unicode::canonicalComposition(item.term))
            return PersonalVocabularyError::invalidResponse;
        if (keys.contains(normalized.value().key))
            return PersonalVocabularyError::invalidResponse;
        keys.insert(normalized.value().key);
        // Counts the text as stored, so "e" with U+0301 adds two although its composed form is one
        // scalar.
        total += Unicode::scalarCount(item.term);
    }
    if (total > maxTotalCharacters)
        return PersonalVocabularyError::invalidResponse;
    return std::nullopt;
}

QStringList dictationVocabularyTerms(const QList<PersonalVocabularyTerm> &items)
{
    // A value here is an error, hence the empty result. Revision 0 and the standard limits pass
    // their own checks, so the items alone decide.
    if (validateVocabularySnapshot({0, PersonalVocabularyLimits::standard(), items}))
        return {};
    QStringList terms;
    terms.reserve(items.size());
    for (const PersonalVocabularyTerm &item : items)
        terms.append(item.term);
    return terms;
}

QStringList validatedContextTerms(const QStringList &terms)
{
    if (terms.size() > maxTerms)
        return {};
    QSet<QString> keys;
    std::int64_t total = 0;
    // One bad term empties the whole result; the list is never filtered down to its good terms.
    for (const QString &text : terms) {
        const auto normalized = normalizedVocabularyTerm(text);
        if (!normalized || normalized.value().term != Unicode::canonicalComposition(text)
            || keys.contains(normalized.value().key))
            return {};
        keys.insert(normalized.value().key);
        total += Unicode::scalarCount(text);
    }
    if (total > maxTotalCharacters)
        return {};
    return terms;
}

std::optional<PersonalVocabularyError> checkVocabularyAddition(
    const QString &raw, const QList<PersonalVocabularyTerm> &items)
{
    const auto normalized = normalizedVocabularyTerm(raw);
    if (!normalized)
        return normalized.error();
    // The new term needs a free place: 199 items pass, 200 do not.
    if (items.size() >= maxTerms)
        return PersonalVocabularyError::termCountLimit;
    for (const PersonalVocabularyTerm &item : items) {
        // An item without a key compares unequal to any key, so a stored term that cannot be
        // normalised never blocks an addition.
        if (keyOf(item) == normalized.value().key)
            return PersonalVocabularyError::duplicateTerm;
    }
    if (totalScalars(items) + Unicode::scalarCount(normalized.value().term) > maxTotalCharacters)
        return PersonalVocabularyError::totalCharacterLimit;
    return std::nullopt;
}

std::optional<PersonalVocabularyError> checkVocabularyEdit(
    const QString &id, const QString &raw, const QList<PersonalVocabularyTerm> &items)
{
    const auto normalized = normalizedVocabularyTerm(raw);
    if (!normalized)
        return normalized.error();
    // Looked up after the text is normalised, so an unusable text is reported first even when the
    // id is unknown too.
    const auto edited = std::find_if(items.begin(), items.end(),
        [&id](const PersonalVocabularyTerm &item) { return item.id == id; });
    if (edited == items.end())
        return PersonalVocabularyError::invalidResponse;
    for (const PersonalVocabularyTerm &item : items) {
        if (item.id != id && keyOf(item) == normalized.value().key)
            return PersonalVocabularyError::duplicateTerm;
    }
    // The old text leaves the total as the new one enters: at 4000 scalars, replacing 10 by 8
    // gives 3998 and passes. The number of items stays the same, so it is not checked.
    const std::int64_t total = totalScalars(items) - Unicode::scalarCount(edited->term)
        + Unicode::scalarCount(normalized.value().term);
    if (total > maxTotalCharacters)
        return PersonalVocabularyError::totalCharacterLimit;
    return std::nullopt;
}

std::optional<PersonalVocabularyError> checkVocabularyImport(
    const QStringList &terms, const QList<PersonalVocabularyTerm> &items)
{
    if (terms.isEmpty() || terms.size() > maxTerms)
        return PersonalVocabularyError::termCountLimit;
    QSet<QString> keys;
    for (const PersonalVocabularyTerm &item : items) {
        if (auto key = keyOf(item))
            keys.insert(std::move(*key));
    }
    std::int64_t total = totalScalars(items);
    // Counted before duplicates are looked for, so 150 items and 51 terms fail with
    // `termCountLimit` even when some of the terms are already present.
    if (terms.size() + items.size() > maxTerms)
        return PersonalVocabularyError::termCountLimit;
    for (const QString &raw : terms) {
        const auto normalized = normalizedVocabularyTerm(raw);
        if (!normalized)
            return normalized.error();
        if (keys.contains(normalized.value().key))
            return PersonalVocabularyError::duplicateTerm;
        // Adding each accepted key also catches duplicates within the import: "Foo" followed by
        // "foo" fails at the second.
        keys.insert(normalized.value().key);
        total += Unicode::scalarCount(normalized.value().term);
    }
    if (total > maxTotalCharacters)
        return PersonalVocabularyError::totalCharacterLimit;
    return std::nullopt;
}

} // namespace Quillo
