/*
 * Builds the names shown for one language, leaving the native line unset when it would only repeat
 * the localized one.
 */
#include "TextProcessing/TranslationPage/TranslationLanguageNames.h"

using namespace Qt::StringLiterals;

namespace Quillo {

TranslationLanguageNames TranslationLanguageNames::of(TranslationTargetLanguage language)
{
    using enum TranslationTargetLanguage;
    TranslationLanguageNames names;
    names.localized = localizedName(language);
    const QString native = nativeName(language);
    // The bare names are compared; with the isolates added, equal names would differ.
    if (names.localized != native)
        names.native = u"\u2068"_s + native + u"\u2069"_s;
    names.nativeTrailing
        = language == arabic || language == hebrew || language == persian || language == urdu;
    return names;
}

} // namespace Quillo
