/*
 * Checks the list of interface languages, their stored codes, the match with the system's
 * preferred languages, and their names. Two lookups are kept apart: fromRawValue accepts only an
 * exact stored code, while matchingPreferredLanguage tolerates regions, scripts and letter case.
 * The name tests fix the interface language to English first, because the localized texts depend
 * on that shared setting.
 */
#include "Localization/InterfaceLanguage.h"

#include "Fakes/LocalizationFixture.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Language = InterfaceLanguage;

// The cases are checked by position, so inserting or moving a language shifts the indexes after
// it. The count of 61 is the system entry plus 60 languages.
TEST(InterfaceLanguageTest, HasSystemAndSixtyLanguagesInDeclarationOrder)
{
    const auto all = allCases<Language>();
    ASSERT_EQ(all.size(), 61u);
    EXPECT_EQ(all[0], Language::system);
    EXPECT_EQ(all[11], Language::simplifiedChinese);
    EXPECT_EQ(all[39], Language::norwegian);
    EXPECT_EQ(all[60], Language::welsh);

    const std::pair<Language, const char16_t *> codes[] = {
        {Language::system, u"system"},
        {Language::simplifiedChinese, u"zh"},
        {Language::norwegian, u"no"},
        {Language::tagalog, u"tl"},
        {Language::welsh, u"cy"},
        {Language::albanian, u"sq"},
    };
    for (const auto &[language, code] : codes)
        EXPECT_EQ(rawValue(language), QString::fromUtf16(code));
}

TEST(InterfaceLanguageTest, RawValueLookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(fromRawValue<Language>(u"de"), Language::german);
    EXPECT_EQ(fromRawValue<Language>(u"system"), Language::system);
    // "nb" and "de-DE" are refused here although the preferred-language match handles such tags; a
    // stored code must be exact.
    for (const QStringView text : {u"DE", u"de-DE", u"zh-Hans", u"System", u"nb", u""})
        EXPECT_EQ(fromRawValue<Language>(text), std::nullopt) << text.toString().toStdString();
}

TEST(InterfaceLanguageTest, MatchesPreferredLanguagesByPrimarySubtag)
{
    // Only the part before the first "-" or "_" counts, in any letter case. "nb" and "nn" lead to
    // Norwegian, "fil" to Tagalog, and a traditional Chinese tag still gives simplified Chinese.
    // "-de" has an empty first part, so it matches nothing.
    const std::pair<QString, std::optional<Language>> cases[] = {
        {u"pt-BR"_s, Language::portuguese},
        {u"en_GB"_s, Language::english},
        {u"EN-us"_s, Language::english},
        {u"de"_s, Language::german},
        {u"nb-NO"_s, Language::norwegian},
        {u"nn"_s, Language::norwegian},
        {u"no"_s, Language::norwegian},
        {u"fil-PH"_s, Language::tagalog},
        {u"tl"_s, Language::tagalog},
        {u"zh-Hant-TW"_s, Language::simplifiedChinese},
        {u"zh_HK"_s, Language::simplifiedChinese},
        {u"xx-YY"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"-de"_s, std::nullopt},
    };
    for (const auto &[preferred, expected] : cases)
        EXPECT_EQ(matchingPreferredLanguage(preferred), expected) << preferred.toStdString();
}

TEST(InterfaceLanguageTest, OnlyArabicHebrewPersianAndUrduAreRightToLeft)
{
    // Runs through all cases, so a language added later must be left to right unless its code is
    // added to this list.
    for (const Language language : allCases<Language>()) {
        const QString code = rawValue(language);
        const bool expected = code == u"ar" || code == u"he" || code == u"fa" || code == u"ur";
        EXPECT_EQ(isRightToLeft(language), expected) << code.toStdString();
    }
}

class InterfaceLanguageNamesTest : public LocalizationFixture
{
protected:
    void SetUp() override { L10n::setInterfaceLanguage(Language::english); }
};

TEST_F(InterfaceLanguageNamesTest, NativeNamesComeFromLocaleDataWithFixedChineseAndEnglish)
{
    EXPECT_EQ(nativeName(Language::simplifiedChinese), u"简体中文"_s);
    EXPECT_EQ(nativeName(Language::english), u"English"_s);
    EXPECT_EQ(nativeName(Language::german), u"Deutsch"_s);
    // The lower-case initial is expected: the name is not capitalised.
    EXPECT_EQ(nativeName(Language::russian), u"русский"_s);
    EXPECT_EQ(nativeName(Language::system), u"System Language"_s);
    // Catches a language for which no name is found, which would otherwise appear as a blank
    // entry.
    for (const Language language : allCases<Language>())
        EXPECT_FALSE(nativeName(language).isEmpty()) << rawValue(language).toStdString();
}

TEST_F(InterfaceLanguageNamesTest, EnglishNamesComeFromLocaleData)
{
    EXPECT_EQ(englishName(Language::german), u"German"_s);
    EXPECT_EQ(englishName(Language::japanese), u"Japanese"_s);
    EXPECT_EQ(englishName(Language::simplifiedChinese), u"Chinese"_s);
    EXPECT_EQ(englishName(Language::system), u"System Language"_s);
}

TEST_F(InterfaceLanguageNamesTest, LocalizedNamesUseTheTranslationLanguageKeys)
{
    // Compares with the looked-up string and not with fixed words, so this checks the key, which
    // ends in the language's stored code.
    EXPECT_EQ(localizedName(Language::german), L10n::string(u"translation.language.de"));
    EXPECT_EQ(localizedName(Language::simplifiedChinese), L10n::string(u"translation.language.zh"));
    // The system entry is no translation language, so it takes the same text as its native name.
    EXPECT_EQ(localizedName(Language::system), nativeName(Language::system));
}

} // namespace
