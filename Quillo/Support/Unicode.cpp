/*
 * Counts and splits graphemes, maps case, normalizes and classifies text through ICU, reading
 * QString's UTF-16 units in place. Case mapping of whole texts and normalization run through
 * transformed(), the grapheme functions share characterBreaks(), and most predicates test general
 * category masks. ICU errors are not reported to callers: they get the text unchanged or a coarser
 * split or count.
 */
#include "Support/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <iterator>
#include <memory>
#include <vector>

namespace Quillo::Unicode {
namespace {

// The pointer is good only while `text` lives and is not modified. The cast relies on both types
// being 16-bit code units.
const UChar *icuText(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// ICU takes 32-bit lengths, so this holds for texts of at most 2^31 - 1 units.
int32_t icuLength(const QString &text)
{
    return int32_t(text.size());
}

// Runs an ICU string transform that reports its needed capacity on overflow. Should ICU fail
// for any other reason (its data missing), the text is returned unchanged rather than lost.
template<typename Transform>
QString transformed(const QString &text, Transform transform)
{
    if (text.isEmpty())
        return text;
    QString result(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    // The first try assumes a result as long as the input. Upper-casing "ß" needs two units where
    // one is offered, so ICU reports an overflow and returns 2, and the second call gets exactly
    // that room.
    int32_t length = transform(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
        icuText(text), icuLength(text), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(length);
        // ICU functions return at once when the status already holds a failure, so the overflow
        // must be cleared before the retry.
        status = U_ZERO_ERROR;
        length = transform(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
            icuText(text), icuLength(text), &status);
    }
    // A result that fills the buffer leaves only a warning about the absent terminator, which
    // U_FAILURE does not count.
    if (U_FAILURE(status))
        return text;
    result.resize(length);
    return result;
}

QString normalized(const QString &text, const UNormalizer2 *normalizer)
{
    if (normalizer == nullptr)
        return text;
    // Most texts are normalized already: the check spares the copy.
    UErrorCode checkStatus = U_ZERO_ERROR;
    // A failed check falls through to the full normalization, which has its own fallback.
    if (unorm2_isNormalized(normalizer, icuText(text), icuLength(text), &checkStatus)
        && U_SUCCESS(checkStatus))
        return text;
    return transformed(text,
        [normalizer](
            UChar *dest, int32_t capacity, const UChar *src, int32_t length, UErrorCode *status) {
            return unorm2_normalize(normalizer, src, length, dest, capacity, status);
        });
}

// The instance is a singleton owned by ICU and must not be closed. Null stands for a failure, and
// normalized() then returns its text as it is; nfc() and nfkc() follow the same rule.
const UNormalizer2 *nfd()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *instance = unorm2_getNFDInstance(&status);
    return U_SUCCESS(status) ? instance : nullptr;
}

const UNormalizer2 *nfc()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *instance = unorm2_getNFCInstance(&status);
    return U_SUCCESS(status) ? instance : nullptr;
}

const UNormalizer2 *nfkc()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *instance = unorm2_getNFKCInstance(&status);
    return U_SUCCESS(status) ? instance : nullptr;
}

bool inCategories(char32_t scalar, uint32_t mask)
{
    return (U_GET_GC_MASK(UChar32(scalar)) & mask) != 0;
}

// Removes only marks that are scalars of their own: "e" followed by U+0301 becomes "e", while the
// precomposed "é" is a letter and stays. folded() therefore decomposes first.
QString withoutMarks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const UChar *units = icuText(text);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        UChar32 scalar = 0;
        const qsizetype start = i;
        U16_NEXT(units, i, size, scalar);
        if (!isMark(char32_t(scalar)))
            result.append(QStringView(units + start, i - start));
    }
    return result;
}

struct BreakIteratorCloser
{
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// The start of every grapheme cluster of `text` and its end; empty when ICU cannot break it.
// Opening an iterator costs far more than breaking a short text, so each thread keeps one.
std::vector<int32_t> characterBreaks(const QString &text)
{
    // Initialized once per thread, and a failure is kept too: the iterator then stays null and
    // each later call on that thread returns no breaks.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, BreakIteratorCloser> opened(
            ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : nullptr;
    }();
    std::vector<int32_t> breaks;
    if (!iterator)
        return breaks;
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), icuText(text), icuLength(text), &status);
    if (U_FAILURE(status))
        return breaks;
    for (int32_t boundary = ubrk_first(iterator.get()); boundary != UBRK_DONE;
         boundary = ubrk_next(iterator.get()))
        breaks.push_back(boundary);
    // The iterator must not point at a text that may go.
    ubrk_setText(iterator.get(), nullptr, 0, &status);
    return breaks;
}

} // namespace

int scalarCount(const QString &text)
{
    // A surrogate pair is one scalar; a lone surrogate counts as one, as scalars() reads it.
    int count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i, ++count) {
        if (QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < size
            && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
    }
    return count;
}

int graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const std::vector<int32_t> breaks = characterBreaks(text);
    // A text that is not empty has at least its start and end as breaks, so none at all means that
    // ICU failed.
    if (breaks.empty())
        return scalarCount(text);
    // The breaks include both ends, one more than there are clusters: "e" with U+0301 gives 0 and
    // 2, hence one grapheme.
    return int(breaks.size() - 1);
}

QStringList graphemes(const QString &text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    const std::vector<int32_t> breaks = characterBreaks(text);
    // The whole text as a single piece, so that the pieces joined still give back the text.
    if (breaks.empty())
        return {text};
    for (std::size_t i = 1; i < breaks.size(); ++i)
        result.append(text.mid(breaks[i - 1], breaks[i] - breaks[i - 1]));
    return result;
}

// Offsets count UTF-16 units and include 0 and the size. An empty text gives an empty list, not a
// lone 0.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> result;
    if (text.isEmpty())
        return result;
    const std::vector<int32_t> breaks = characterBreaks(text);
    if (breaks.empty())
        return {0, text.size()};
    result.reserve(qsizetype(breaks.size()));
    for (const int32_t boundary : breaks)
        result.append(boundary);
    return result;
}

bool isWhitespaceOrNewline(char32_t scalar)
{
    // Tab, the line breaks of this range and U+0085 are control characters by category, so the
    // separator masks below would miss them.
    if (scalar == U'\t' || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    return inCategories(scalar, U_GC_ZS_MASK | U_GC_ZL_MASK | U_GC_ZP_MASK);
}

QString trimmed(const QString &text)
{
    // Every white-space scalar lies in the BMP, so testing UTF-16 units is exact: a surrogate
    // is never white space.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text.at(begin).unicode()))
        ++begin;
    // In a text of nothing but white space `begin` has already reached `end`, so this loop does
    // not run and the result is empty.
    while (end > begin && isWhitespaceOrNewline(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QString uppercased(const QString &text)
{
    return transformed(text,
        [](UChar *dest, int32_t capacity, const UChar *src, int32_t length, UErrorCode *status) {
            return u_strToUpper(dest, capacity, src, length, "", status);
        });
}

QString lowercased(const QString &text)
{
    return transformed(text,
        [](UChar *dest, int32_t capacity, const UChar *src, int32_t length, UErrorCode *status) {
            return u_strToLower(dest, capacity, src, length, "", status);
        });
}

// Each scalar is mapped without its neighbours, so context rules do not apply: "ΟΔΟΣ" becomes
// "οδοσ", where lowercased() sees the end of the word and gives "οδος".
QString lowercasedEachScalar(const QString &text)
{
    QString result;
    result.reserve(text.size());
    const UChar *units = icuText(text);
    const qsizetype size = text.size();
    // A scalar takes up to two UTF-16 units, so three take six; the seventh leaves room for ICU's
    // terminator.
    UChar mapped[U16_MAX_LENGTH * 3 + 1];
    for (qsizetype i = 0; i < size;) {
        const qsizetype start = i;
        UChar32 scalar = 0;
        U16_NEXT(units, i, size, scalar);
        // ASCII needs no ICU call: "A" is 0x41, and adding 0x20 gives 0x61, "a".
        if (scalar < 0x80) {
            result.append(QChar(scalar >= u'A' && scalar <= u'Z' ? scalar + 0x20 : scalar));
            continue;
        }
        // Scalars that lower-casing leaves alone are copied as their original units, lone
        // surrogates among them.
        if (!u_hasBinaryProperty(scalar, UCHAR_CHANGES_WHEN_LOWERCASED)) {
            result.append(QStringView(units + start, i - start));
            continue;
        }
        // Every full lower-case mapping is at most three scalars long.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(
            mapped, int32_t(std::size(mapped)), units + start, int32_t(i - start), "", &status);
        if (U_SUCCESS(status))
            result.append(QStringView(mapped, length));
        else
            result.append(QStringView(units + start, i - start));
    }
    return result;
}

QString canonicalComposition(const QString &text)
{
    return normalized(text, nfc());
}

// Also replaces compatibility forms, which canonicalComposition() keeps: the ligature U+FB01
// becomes "fi".
QString compatibilityComposition(const QString &text)
{
    return normalized(text, nfkc());
}

// The order matters: "É" decomposes to "E" and U+0301, loses the mark, then folds to "e". Without
// the decomposition the accent would survive as part of the letter.
QString folded(const QString &text, QStringView languageCode)
{
    return caseFolded(withoutMarks(normalized(text, nfd())), languageCode);
}

QString caseFolded(const QString &text, QStringView languageCode)
{
    // Compared exactly, so "TR" or "tr-TR" gets the default folding. For the two codes "I" folds
    // to "ı" and "İ" to "i"; by default "I" folds to "i".
    const bool turkic = languageCode == u"tr" || languageCode == u"az";
    const QString caseFolded = transformed(text,
        [turkic](
            UChar *dest, int32_t capacity, const UChar *src, int32_t length, UErrorCode *status) {
            return u_strFoldCase(dest, capacity, src, length,
                turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT, status);
        });
    // Folding may take a composed letter apart: U+01F0 folds to "j" and U+030C, which this puts
    // together again, so that equal texts compare equal unit by unit.
    return normalized(caseFolded, nfc());
}

bool isWhiteSpaceProperty(char32_t scalar)
{
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE);
}

bool isLetter(char32_t scalar)
{
    return inCategories(scalar, U_GC_L_MASK);
}

bool isMark(char32_t scalar)
{
    return inCategories(scalar, U_GC_M_MASK);
}

// Takes in letter-like and other numbers besides decimal digits: "Ⅷ" and "½" both pass.
bool isNumber(char32_t scalar)
{
    return inCategories(scalar, U_GC_N_MASK);
}

// Marks are included, so the accent of a decomposed letter passes like the letter itself.
bool isAlphanumeric(char32_t scalar)
{
    return inCategories(scalar, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK);
}

bool isControlOrFormat(char32_t scalar)
{
    return inCategories(scalar, U_GC_CC_MASK | U_GC_CF_MASK);
}

// Takes a whole grapheme, which may be several scalars. "e" with U+0301 has no single property to
// ask, but lower-casing leaves it alone and upper-casing changes it, so it passes; "1" is changed
// by neither and is not cased, so it fails.
bool isLowercaseCharacter(const QString &character)
{
    const std::u32string characterScalars = scalars(character);
    if (characterScalars.empty())
        return false;
    const bool single = characterScalars.size() == 1;
    if (single && u_hasBinaryProperty(UChar32(characterScalars[0]), UCHAR_LOWERCASE))
        return true;
    if (lowercased(character) != character)
        return false;
    return (single && u_hasBinaryProperty(UChar32(characterScalars[0]), UCHAR_CASED))
        || uppercased(character) != character;
}

// The first scalar alone decides, so a digit followed by marks still passes. The numeric type also
// covers ideographs such as "五", which are letters by category and which isNumber() refuses.
bool isNumericCharacter(const QString &character)
{
    const std::u32string characterScalars = scalars(character);
    return !characterScalars.empty()
        && u_getIntPropertyValue(UChar32(characterScalars[0]), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Joins surrogate pairs, D83D DE00 giving U+1F600, and puts U+FFFD for a lone surrogate, so the
// result holds valid scalars only and has as many as scalarCount() reports.
std::u32string scalars(const QString &text)
{
    std::u32string result;
    result.reserve(std::size_t(text.size()));
    const UChar *units = icuText(text);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (U16_IS_LEAD(unit) && i + 1 < size && U16_IS_TRAIL(units[i + 1])) {
            result.push_back(char32_t(U16_GET_SUPPLEMENTARY(unit, units[i + 1])));
            ++i;
        } else if (U16_IS_SURROGATE(unit)) {
            result.push_back(U'\uFFFD');
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

} // namespace Quillo::Unicode
