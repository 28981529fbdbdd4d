#pragma once

#include "Localization/LanguageList.h"
#include "Support/RawValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Quillo {

// The languages a translation session can translate into, in the order lists and menus show
// them; the raw value is the ISO 639-1 code the speech service and the history receive.
enum class TranslationTargetLanguage {
#define QUILLO_LANGUAGE_CASE(name, code, native, english) name,
    QUILLO_FOR_EACH_LANGUAGE(QUILLO_LANGUAGE_CASE)
#undef QUILLO_LANGUAGE_CASE
};

template<>
struct RawValues<TranslationTargetLanguage>
{
    static constexpr std::array table {
#define QUILLO_LANGUAGE_CODE(name, code, native, english)                                          \
    std::pair {TranslationTargetLanguage::name, std::u16string_view {code}},
        QUILLO_FOR_EACH_LANGUAGE(QUILLO_LANGUAGE_CODE)
#undef QUILLO_LANGUAGE_CODE
    };
};

// The language's name for itself and its English name; built in, never localized.
QString nativeName(TranslationTargetLanguage language);
QString englishName(TranslationTargetLanguage language);

// The name in the current interface language ("translation.language." + code).
QString localizedName(TranslationTargetLanguage language);
// The localized name, followed by the native name in parentheses when the two differ.
QString displayName(TranslationTargetLanguage language);
// As displayName, with the native name in directional isolates so that a right-to-left name
// keeps its own direction inside a left-to-right title.
QString isolatedDisplayName(TranslationTargetLanguage language);

// The languages of one of the four menu groups (0 to 3, by the English name's initial: A-F,
// G-L, M-R, the rest), in table order; empty for any other group number.
QList<TranslationTargetLanguage> languagesInGroup(int group);

// Reads a code kept in the preferences or the history, where older data may hold "zh-Hans".
std::optional<TranslationTargetLanguage> translationTargetLanguageFromStoredCode(QStringView code);

} // namespace Quillo
