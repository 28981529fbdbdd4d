#pragma once

#include "TextProcessing/TranslationTargetLanguage.h"

#include <QString>

#include <optional>

namespace Quillo {

// How a target language is named in its button and its row of the picker: the localized name,
// and below it the language's own name, in directional isolates, unless the two are equal.
struct TranslationLanguageNames
{
    QString localized;
    std::optional<QString> native;
    // The native line keeps to the trailing side, for the languages written right to left.
    bool nativeTrailing = false;

    static TranslationLanguageNames of(TranslationTargetLanguage language);

    bool operator==(const TranslationLanguageNames &) const = default;
};

} // namespace Quillo
