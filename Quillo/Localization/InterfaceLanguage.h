#pragma once

#include "Localization/LanguageList.h"
#include "Support/RawValue.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace Quillo {

// The user's choice of interface language: `system` follows the system's preferred languages.
// Declared alphabetically by English name; the raw values are ISO 639-1 codes.
enum class InterfaceLanguage {
    system,
#define QUILLO_LANGUAGE_CASE(name, code, native, english) name,
    QUILLO_FOR_EACH_LANGUAGE(QUILLO_LANGUAGE_CASE)
#undef QUILLO_LANGUAGE_CASE
};

template<>
struct RawValues<InterfaceLanguage>
{
    static constexpr std::array table {
        std::pair {InterfaceLanguage::system, std::u16string_view {u"system"}},
#define QUILLO_LANGUAGE_CODE(name, code, native, english)                                          \
    std::pair {InterfaceLanguage::name, std::u16string_view {code}},
        QUILLO_FOR_EACH_LANGUAGE(QUILLO_LANGUAGE_CODE)
#undef QUILLO_LANGUAGE_CODE
    };
};

bool isRightToLeft(InterfaceLanguage language);

// The picker's main title: the language's name in itself.
QString nativeName(InterfaceLanguage language);
QString englishName(InterfaceLanguage language);
// The language's name in the interface language in force.
QString localizedName(InterfaceLanguage language);

// The language one entry of the system's preferred-language list ("pt-BR", "en_GB",
// "zh-Hant-TW") stands for, by its primary language subtag.
std::optional<InterfaceLanguage> matchingPreferredLanguage(QStringView preferredLanguage);

} // namespace Quillo
