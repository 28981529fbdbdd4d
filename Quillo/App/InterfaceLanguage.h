/*
 * Defines the closed set of interface languages and ties each one to a short text code. The enum
 * is the value passed around; the table lets the generic raw-value helpers, such as the
 * fromRawValue that AskInput calls, turn a code back into an enumerator. The functions at the end
 * take a choice and give its direction or one of its names, while matchingPreferredLanguage goes
 * the other way, from a system language tag to a choice. A new language therefore needs both an
 * enumerator and a table pair.
 */
#pragma once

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
    // Comes first and so has the value zero: a value-initialised InterfaceLanguage is `system`.
    // Its raw value is the word "system", the one entry that is not a language code.
    system,
    afrikaans,
    albanian,
    arabic,
    azerbaijani,
    basque,
    belarusian,
    bengali,
    bosnian,
    bulgarian,
    catalan,
    // Sorted as "Chinese", hence between Catalan and Croatian. Its raw value is plain "zh",
    // without a script subtag, so "zh-Hans" is not a raw value and has to be converted before a
    // lookup.
    simplifiedChinese,
    croatian,
    czech,
    danish,
    dutch,
    english,
    estonian,
    finnish,
    french,
    galician,
    german,
    greek,
    gujarati,
    hebrew,
    hindi,
    hungarian,
    indonesian,
    italian,
    japanese,
    kannada,
    kazakh,
    korean,
    latvian,
    lithuanian,
    macedonian,
    malay,
    malayalam,
    marathi,
    // Has the raw value "no", the code that covers both written forms; their own codes, "nb" and
    // "nn", have no entry in the table.
    norwegian,
    persian,
    polish,
    portuguese,
    punjabi,
    romanian,
    russian,
    serbian,
    slovak,
    slovenian,
    spanish,
    swahili,
    swedish,
    tagalog,
    tamil,
    telugu,
    thai,
    turkish,
    ukrainian,
    urdu,
    vietnamese,
    welsh,
};

// Code that looks up raw values of this enum has to include this header to see the specialisation,
// as AskInput.cpp does for its language check.
template<>
struct RawValues<InterfaceLanguage>
{
    using L = InterfaceLanguage;
    using V = std::u16string_view;
    // One pair for each enumerator, in the enum's order. The length is deduced, so nothing here
    // ties it to the enum: a forgotten pair still compiles. Each text is wrapped in V because all
    // pairs must have the same type; a bare literal in one of them would deduce a pointer instead
    // of a view and break the array's deduction. Adding a code also widens what AskInput passes
    // on: "pl" stays "pl", while a code not listed becomes "en".
    static constexpr std::array table {
        std::pair {L::system, V {u"system"}},
        std::pair {L::afrikaans, V {u"af"}},
        std::pair {L::albanian, V {u"sq"}},
        std::pair {L::arabic, V {u"ar"}},
        std::pair {L::azerbaijani, V {u"az"}},
        std::pair {L::basque, V {u"eu"}},
        std::pair {L::belarusian, V {u"be"}},
        std::pair {L::bengali, V {u"bn"}},
        std::pair {L::bosnian, V {u"bs"}},
        std::pair {L::bulgarian, V {u"bg"}},
        std::pair {L::catalan, V {u"ca"}},
        std::pair {L::simplifiedChinese, V {u"zh"}},
        std::pair {L::croatian, V {u"hr"}},
        std::pair {L::czech, V {u"cs"}},
        std::pair {L::danish, V {u"da"}},
        std::pair {L::dutch, V {u"nl"}},
        std::pair {L::english, V {u"en"}},
        std::pair {L::estonian, V {u"et"}},
        std::pair {L::finnish, V {u"fi"}},
        std::pair {L::french, V {u"fr"}},
        std::pair {L::galician, V {u"gl"}},
        std::pair {L::german, V {u"de"}},
        std::pair {L::greek, V {u"el"}},
        std::pair {L::gujarati, V {u"gu"}},
        std::pair {L::hebrew, V {u"he"}},
        std::pair {L::hindi, V {u"hi"}},
        std::pair {L::hungarian, V {u"hu"}},
        std::pair {L::indonesian, V {u"id"}},
        std::pair {L::italian, V {u"it"}},
        std::pair {L::japanese, V {u"ja"}},
        std::pair {L::kannada, V {u"kn"}},
        std::pair {L::kazakh, V {u"kk"}},
        std::pair {L::korean, V {u"ko"}},
        std::pair {L::latvian, V {u"lv"}},
        std::pair {L::lithuanian, V {u"lt"}},
        std::pair {L::macedonian, V {u"mk"}},
        std::pair {L::malay, V {u"ms"}},
        std::pair {L::malayalam, V {u"ml"}},
        std::pair {L::marathi, V {u"mr"}},
        std::pair {L::norwegian, V {u"no"}},
        std::pair {L::persian, V {u"fa"}},
        std::pair {L::polish, V {u"pl"}},
        std::pair {L::portuguese, V {u"pt"}},
        std::pair {L::punjabi, V {u"pa"}},
        std::pair {L::romanian, V {u"ro"}},
        std::pair {L::russian, V {u"ru"}},
        std::pair {L::serbian, V {u"sr"}},
        std::pair {L::slovak, V {u"sk"}},
        std::pair {L::slovenian, V {u"sl"}},
        std::pair {L::spanish, V {u"es"}},
        std::pair {L::swahili, V {u"sw"}},
        std::pair {L::swedish, V {u"sv"}},
        std::pair {L::tagalog, V {u"tl"}},
        std::pair {L::tamil, V {u"ta"}},
        std::pair {L::telugu, V {u"te"}},
        std::pair {L::thai, V {u"th"}},
        std::pair {L::turkish, V {u"tr"}},
        std::pair {L::ukrainian, V {u"uk"}},
        std::pair {L::urdu, V {u"ur"}},
        std::pair {L::vietnamese, V {u"vi"}},
        std::pair {L::welsh, V {u"cy"}},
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
