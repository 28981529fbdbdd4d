/*
 * Narrows the language table by substring search, folding query and names alike so both compare in
 * the same form.
 */
#include "Settings/SettingsWindow/InterfaceLanguageFilter.h"

#include "Support/Unicode.h"

namespace Quillo {

QList<InterfaceLanguage> filteredInterfaceLanguages(const QString &query)
{
    // Trimmed first, so spaces around a query don't prevent a match and a blank one becomes empty,
    // which admits every language.
    const QString needle = Unicode::folded(Unicode::trimmed(query));
    QList<InterfaceLanguage> languages;
    for (const auto &entry : RawValues<InterfaceLanguage>::table) {
        const InterfaceLanguage language = entry.first;
        const auto matches
            = [&](const QString &candidate) { return Unicode::folded(candidate).contains(needle); };
        if (needle.isEmpty() || matches(nativeName(language)) || matches(englishName(language))
            || matches(localizedName(language)) || matches(rawValue(language)))
            languages.append(language);
    }
    return languages;
}

} // namespace Quillo
