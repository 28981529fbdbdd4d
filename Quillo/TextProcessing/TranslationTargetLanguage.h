#pragma once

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

template<>
struct RawValues<TranslationTargetLanguage>
{
    using L = TranslationTargetLanguage;
    static constexpr std::array table {std::pair {L::afrikaans, std::u16string_view {u"af"}},
        std::pair {L::albanian, std::u16string_view {u"sq"}},
        std::pair {L::arabic, std::u16string_view {u"ar"}},
        std::pair {L::azerbaijani, std::u16string_view {u"az"}},
        std::pair {L::basque, std::u16string_view {u"eu"}},
        std::pair {L::belarusian, std::u16string_view {u"be"}},
        std::pair {L::bengali, std::u16string_view {u"bn"}},
        std::pair {L::bosnian, std::u16string_view {u"bs"}},
        std::pair {L::bulgarian, std::u16string_view {u"bg"}},
        std::pair {L::catalan, std::u16string_view {u"ca"}},
        std::pair {L::simplifiedChinese, std::u16string_view {u"zh"}},
        std::pair {L::croatian, std::u16string_view {u"hr"}},
        std::pair {L::czech, std::u16string_view {u"cs"}},
        std::pair {L::danish, std::u16string_view {u"da"}},
        std::pair {L::dutch, std::u16string_view {u"nl"}},
        std::pair {L::english, std::u16string_view {u"en"}},
        std::pair {L::estonian, std::u16string_view {u"et"}},
        std::pair {L::finnish, std::u16string_view {u"fi"}},
        std::pair {L::french, std::u16string_view {u"fr"}},
        std::pair {L::galician, std::u16string_view {u"gl"}},
        std::pair {L::german, std::u16string_view {u"de"}},
        std::pair {L::greek, std::u16string_view {u"el"}},
        std::pair {L::gujarati, std::u16string_view {u"gu"}},
        std::pair {L::hebrew, std::u16string_view {u"he"}},
        std::pair {L::hindi, std::u16string_view {u"hi"}},
        std::pair {L::hungarian, std::u16string_view {u"hu"}},
        std::pair {L::indonesian, std::u16string_view {u"id"}},
        std::pair {L::italian, std::u16string_view {u"it"}},
        std::pair {L::japanese, std::u16string_view {u"ja"}},
        std::pair {L::kannada, std::u16string_view {u"kn"}},
        std::pair {L::kazakh, std::u16string_view {u"kk"}},
        std::pair {L::korean, std::u16string_view {u"ko"}},
        std::pair {L::latvian, std::u16string_view {u"lv"}},
        std::pair {L::lithuanian, std::u16string_view {u"lt"}},
        std::pair {L::macedonian, std::u16string_view {u"mk"}},
        std::pair {L::malay, std::u16string_view {u"ms"}},
        std::pair {L::malayalam, std::u16string_view {u"ml"}},
        std::pair {L::marathi, std::u16string_view {u"mr"}},
        std::pair {L::norwegian, std::u16string_view {u"no"}},
        std::pair {L::persian, std::u16string_view {u"fa"}},
        std::pair {L::polish, std::u16string_view {u"pl"}},
        std::pair {L::portuguese, std::u16string_view {u"pt"}},
        std::pair {L::punjabi, std::u16string_view {u"pa"}},
        std::pair {L::romanian, std::u16string_view {u"ro"}},
        std::pair {L::russian, std::u16string_view {u"ru"}},
        std::pair {L::serbian, std::u16string_view {u"sr"}},
        std::pair {L::slovak, std::u16string_view {u"sk"}},
        std::pair {L::slovenian, std::u16string_view {u"sl"}},
        std::pair {L::spanish, std::u16string_view {u"es"}},
        std::pair {L::swahili, std::u16string_view {u"sw"}},
        std::pair {L::swedish, std::u16string_view {u"sv"}},
        std::pair {L::tagalog, std::u16string_view {u"tl"}},
        std::pair {L::tamil, std::u16string_view {u"ta"}},
        std::pair {L::telugu, std::u16string_view {u"te"}},
        std::pair {L::thai, std::u16string_view {u"th"}},
        std::pair {L::turkish, std::u16string_view {u"tr"}},
        std::pair {L::ukrainian, std::u16string_view {u"uk"}},
        std::pair {L::urdu, std::u16string_view {u"ur"}},
        std::pair {L::vietnamese, std::u16string_view {u"vi"}},
        std::pair {L::welsh, std::u16string_view {u"cy"}}};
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
