#include "TextProcessing/TranslationTargetLanguage.h"

#include "App/L10n.h"

using namespace Qt::StringLiterals;

namespace Quillo {
namespace {

struct BuiltInNames
{
    std::u16string_view native;
    std::u16string_view english;
};

// Indexed by the enumeration's value, so in table order.
constexpr std::array<BuiltInNames, RawValues<TranslationTargetLanguage>::table.size()>
    builtInNames {{
        {u"Afrikaans", u"Afrikaans"},
        {u"Shqip", u"Albanian"},
        {u"العربية", u"Arabic"},
        {u"Azərbaycan dili", u"Azerbaijani"},
        {u"Euskara", u"Basque"},
        {u"Беларуская", u"Belarusian"},
        {u"বাংলা", u"Bengali"},
        {u"Bosanski", u"Bosnian"},
        {u"Български", u"Bulgarian"},
        {u"Català", u"Catalan"},
        {u"中文", u"Chinese"},
        {u"Hrvatski", u"Croatian"},
        {u"Čeština", u"Czech"},
        {u"Dansk", u"Danish"},
        {u"Nederlands", u"Dutch"},
        {u"English", u"English"},
        {u"Eesti", u"Estonian"},
        {u"Suomi", u"Finnish"},
        {u"Français", u"French"},
        {u"Galego", u"Galician"},
        {u"Deutsch", u"German"},
        {u"Ελληνικά", u"Greek"},
        {u"ગુજરાતી", u"Gujarati"},
        {u"עברית", u"Hebrew"},
        {u"हिन्दी", u"Hindi"},
        {u"Magyar", u"Hungarian"},
        {u"Bahasa Indonesia", u"Indonesian"},
        {u"Italiano", u"Italian"},
        {u"日本語", u"Japanese"},
        {u"ಕನ್ನಡ", u"Kannada"},
        {u"Қазақ тілі", u"Kazakh"},
        {u"한국어", u"Korean"},
        {u"Latviešu", u"Latvian"},
        {u"Lietuvių", u"Lithuanian"},
        {u"Македонски", u"Macedonian"},
        {u"Bahasa Melayu", u"Malay"},
        {u"മലയാളം", u"Malayalam"},
        {u"मराठी", u"Marathi"},
        {u"Norsk", u"Norwegian"},
        {u"فارسی", u"Persian"},
        {u"Polski", u"Polish"},
        {u"Português", u"Portuguese"},
        {u"ਪੰਜਾਬੀ", u"Punjabi"},
        {u"Română", u"Romanian"},
        {u"Русский", u"Russian"},
        {u"Српски", u"Serbian"},
        {u"Slovenčina", u"Slovak"},
        {u"Slovenščina", u"Slovenian"},
        {u"Español", u"Spanish"},
        {u"Kiswahili", u"Swahili"},
        {u"Svenska", u"Swedish"},
        {u"Tagalog", u"Tagalog"},
        {u"தமிழ்", u"Tamil"},
        {u"తెలుగు", u"Telugu"},
        {u"ไทย", u"Thai"},
        {u"Türkçe", u"Turkish"},
        {u"Українська", u"Ukrainian"},
        {u"اردو", u"Urdu"},
        {u"Tiếng Việt", u"Vietnamese"},
        {u"Cymraeg", u"Welsh"},
    }};

constexpr bool tableFollowsDeclarationOrder()
{
    const auto &table = RawValues<TranslationTargetLanguage>::table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::size_t(table[i].first) != i)
            return false;
    }
    return true;
}
static_assert(tableFollowsDeclarationOrder(), "builtInNames is indexed by the enumeration value");

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

const BuiltInNames &namesOf(TranslationTargetLanguage language)
{
    return builtInNames[std::size_t(language)];
}

QString composedDisplayName(
    TranslationTargetLanguage language, QStringView isolateStart, QStringView isolateEnd)
{
    const QString localized = localizedName(language);
    const QString native = nativeName(language);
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
    return toQString(namesOf(language).native);
}

QString englishName(TranslationTargetLanguage language)
{
    return toQString(namesOf(language).english);
}

QString localizedName(TranslationTargetLanguage language)
{
    return L10n::string(QString(u"translation.language."_s + rawValue(language)));
}

QString displayName(TranslationTargetLanguage language)
{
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
    if (code == u"zh-Hans")
        return TranslationTargetLanguage::simplifiedChinese;
    return fromRawValue<TranslationTargetLanguage>(code);
}

} // namespace Quillo
