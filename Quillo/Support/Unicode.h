#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <string>

// Text rules that macOS's Foundation gives for free, done once over ICU. QString holds UTF-16;
// every count here is of Unicode scalars or grapheme clusters, never of UTF-16 units.
namespace Quillo::Unicode {

int scalarCount(const QString &text);
int graphemeCount(const QString &text);
// The grapheme clusters (user-perceived characters) of a string, in order.
QStringList graphemes(const QString &text);
// Where the grapheme clusters of a string begin, in UTF-16 units, followed by its length; empty
// for the empty string.
QList<qsizetype> graphemeBoundaries(const QString &text);

// White space is the space separators (Zs), tab, and the line and paragraph separators
// (Zl, Zp); newlines are U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);
// Strips white space and newlines at both ends; inner characters are kept.
QString trimmed(const QString &text);

// Full case mapping in the root locale ("ß" upper-cases to "SS").
QString uppercased(const QString &text);
QString lowercased(const QString &text);
// The full lower-case mapping of each scalar on its own, in the root locale: no rule looks at
// the neighbours, so a capital sigma always becomes "σ", never the final "ς".
QString lowercasedEachScalar(const QString &text);

// Normalization forms C (canonical composition) and KC (compatibility decomposition, then
// canonical composition: "ﬁ" becomes "fi", full-width "Ａ" becomes "A").
QString canonicalComposition(const QString &text);
QString compatibilityComposition(const QString &text);

// Case- and diacritic-insensitive comparison key: canonical decomposition, combining marks
// removed, full case folding, then canonical composition, so canonically equivalent inputs
// give equal keys ("Résumé", "resume" and "RESUME" fold alike). `languageCode` as for
// caseFolded.
QString folded(const QString &text, QStringView languageCode = {});
// Case-insensitive but diacritic-sensitive comparison key: full case folding, then canonical
// composition ("ABC" and "abc" fold alike, "é" and "e" do not). `languageCode` picks the Turkic
// rules for the dotted and dotless i ("tr", "az"); any other code folds by the default rules.
QString caseFolded(const QString &text, QStringView languageCode = {});

// The White_Space property (space, no-break space, the en to hair spaces, ideographic space,
// tab, the line ends, line and paragraph separators).
bool isWhiteSpaceProperty(char32_t scalar);

// General-category tests on one scalar.
bool isLetter(char32_t scalar); // L*
bool isMark(char32_t scalar); // M*
bool isNumber(char32_t scalar); // N*
bool isAlphanumeric(char32_t scalar); // L*, M* or N*
bool isControlOrFormat(char32_t scalar); // Cc or Cf

// Tests on one character (a grapheme cluster). Lower-case: a single scalar with the Lowercase
// property, or a cased character that lower-casing leaves unchanged ("é" written decomposed).
// Numeric: its first scalar has a numeric type (digits, "½", "Ⅻ", "五").
bool isLowercaseCharacter(const QString &character);
bool isNumericCharacter(const QString &character);

// The scalars of a string, in order; lone surrogates come out as U+FFFD.
std::u32string scalars(const QString &text);

} // namespace Quillo::Unicode
