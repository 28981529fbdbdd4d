/*
 * Folds the query once, then tests it as a substring of each language's localized, English and
 * native name and its code, all folded the same way, and collects the matches by walking the raw
 * value table.
 */
#include "TextProcessing/TranslationPage/TranslationLanguageFilter.h"

#include "Support/Unicode.h"

namespace Quillo {

QList<TranslationTargetLanguage> filteredLanguages(const QString &query, QStringView languageCode)
{
    const auto fold
        = [languageCode](const QString &text) { return Unicode::folded(text, languageCode); };
    const QString needle = fold(Unicode::trimmed(query));
    QList<TranslationTargetLanguage> languages;
    for (const auto &[language, code] : RawValues<TranslationTargetLanguage>::table) {
        const QString candidates[] {localizedName(language), englishName(language),
            nativeName(language), QString::fromUtf16(code.data(), qsizetype(code.size()))};
        // An empty needle decides the test first, so a blank query lists every language without
        // folding a name.
        if (needle.isEmpty()
            || std::any_of(std::begin(candidates), std::end(candidates),
                [&](const QString &candidate) { return fold(candidate).contains(needle); }))
            languages.append(language);
    }
    return languages;
}

} // namespace Quillo
