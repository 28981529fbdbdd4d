/*
 * Answers name, group and stored-code questions about the target languages. Native and English
 * names come from a constant table indexed by the enumeration, localized ones from L10n by a key
 * ending in the language's code. The display names and the menu groups are derived from these.
 */
#include "TextProcessing/TranslationTargetLanguage.h"

#include "Localization/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

struct BuiltInNames
{
    QStringView native;
    QStringView english;
};

// Indexed by the enumeration's value, so in table order.
constexpr BuiltInNames builtInNames[] {
// Picks two of the four columns of the list that also generates the enumeration, so both have the
// same length and order.
#define QUILLO_LANGUAGE_NAMES(name, code, native, english) {native, english},
    QUILLO_FOR_EACH_LANGUAGE(QUILLO_LANGUAGE_NAMES)
#undef QUILLO_LANGUAGE_NAMES
};

const BuiltInNames &namesOf(TranslationTargetLanguage language)
{
    // The index is not range checked: the value must be one of the enumerators.
    return builtInNames[std::size_t(language)];
}

QString composedDisplayName(
    TranslationTargetLanguage language, QStringView isolateStart, QStringView isolateEnd)
{
    const QString localized = localizedName(language);
    const QString native = nativeName(language);
    // With "German" and "Deutsch" the result is "German (Deutsch)"; equal names give the name
    // once, without parentheses.
    if (localized == native)
        return localized;
    QString text = localized;
    text += u" (";
    text += isolateStart;
    text += native;
    text += isolateEnd;
    text += u')';
    return text;
}

int groupOf(TranslationTargetLanguage language)
{
    const QString english = englishName(language);
    if (english.isEmpty())
        return 3;
    // Only capital Latin letters are sorted into the first three groups: "Greek" goes to 1 and
    // "Polish" to 2, while "Spanish" and any other initial end in 3.
    const QChar initial = english.front();
    if (initial >= u'A' && initial <= u'F')
        return 0;
    if (initial >= u'G' && initial <= u'L')
        return 1;
    if (initial >= u'M' && initial <= u'R')
        return 2;
    return 3;
}

} // namespace

QString nativeName(TranslationTargetLanguage language)
{
    return namesOf(language).native.toString();
}

QString englishName(TranslationTargetLanguage language)
{
    return namesOf(language).english.toString();
}

QString localizedName(TranslationTargetLanguage language)
{
    return L10n::string(QString(u"translation.language."_s + rawValue(language)));
}

QString displayName(TranslationTargetLanguage language)
{
    // Empty isolates append nothing, so the plain form shares the code of the isolated one.
    return composedDisplayName(language, {}, {});
}

QString isolatedDisplayName(TranslationTargetLanguage language)
{
    return composedDisplayName(language, u"\u2068", u"\u2069");
}

QList<TranslationTargetLanguage> languagesInGroup(int group)
{
    QList<TranslationTargetLanguage> languages;
    for (const TranslationTargetLanguage language : allCases<TranslationTargetLanguage>()) {
        if (groupOf(language) == group)
            languages.append(language);
    }
    return languages;
}

std::optional<TranslationTargetLanguage> translationTargetLanguageFromStoredCode(QStringView code)
{
    // Checked before the table lookup, so the older spelling and the current code yield the same
    // language.
    if (code == u"zh-Hans")
        return TranslationTargetLanguage::simplifiedChinese;
    return fromRawValue<TranslationTargetLanguage>(code);
}

} // namespace Quillo
