/*
 * Checks the table of translation target languages: its order, the codes used as raw values, the
 * names of its entries and its split into groups. Codes are read by two routes, a strict one that
 * takes exact raw values and one for stored codes that also maps an alias for Chinese. Native and
 * English names are fixed, while localized names come from L10n and follow the shared interface
 * language. Display names combine the localized and the native name, so the expected values are
 * composed from the same two parts.
 */
#include "TextProcessing/TranslationTargetLanguage.h"

#include "Localization/InterfaceLanguage.h"
#include "Localization/L10n.h"

#include <gtest/gtest.h>

using namespace Quillo;
using namespace Qt::StringLiterals;

namespace {

using Language = TranslationTargetLanguage;

class TranslationTargetLanguageTest : public testing::Test
{
protected:
    // The interface language outlives a single test. Starting from English makes localized names
    // predictable, and the reset in TearDown undoes the switch to German that one test makes
    // halfway.
    void SetUp() override { L10n::setInterfaceLanguage(InterfaceLanguage::english); }
    void TearDown() override { L10n::setInterfaceLanguage(InterfaceLanguage::system); }
};

TEST_F(TranslationTargetLanguageTest, ListsSixtyLanguagesInTableOrderWithTheirCodes)
{
    const auto all = allCases<Language>();
    ASSERT_EQ(all.size(), 60u);
    EXPECT_EQ(all.front(), Language::afrikaans);
    EXPECT_EQ(all.back(), Language::welsh);

    const std::pair<Language, const char16_t *> codes[] = {
        {Language::simplifiedChinese, u"zh"},
        {Language::norwegian, u"no"},
        {Language::tagalog, u"tl"},
        {Language::hebrew, u"he"},
        {Language::welsh, u"cy"},
        {Language::albanian, u"sq"},
    };
    for (const auto &[language, code] : codes)
        EXPECT_EQ(rawValue(language), QString::fromUtf16(code));
}

TEST_F(TranslationTargetLanguageTest, ParsesOnlyExactCodesButReadsStoredChineseAlias)
{
    struct Case
    {
        QString text;
        // The strict and the stored reading differ for zh-Hans alone: it is no raw value, yet a
        // stored zh-Hans still yields simplified Chinese.
        std::optional<Language> parsed;
        std::optional<Language> stored;
    };
    const Case cases[] = {
        {u"zh"_s, Language::simplifiedChinese, Language::simplifiedChinese},
        {u"zh-Hans"_s, std::nullopt, Language::simplifiedChinese},
        {u"ZH"_s, std::nullopt, std::nullopt},
        {u"zh-CN"_s, std::nullopt, std::nullopt},
        {u"zh-hans"_s, std::nullopt, std::nullopt},
        {u"de"_s, Language::german, Language::german},
        {u"De"_s, std::nullopt, std::nullopt},
        {u"de-DE"_s, std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fromRawValue<Language>(c.text), c.parsed);
        EXPECT_EQ(translationTargetLanguageFromStoredCode(c.text), c.stored);
    }
}

TEST_F(TranslationTargetLanguageTest, KeepsBuiltInNamesIndependentOfTheInterfaceLanguage)
{
    EXPECT_EQ(nativeName(Language::arabic), u"العربية"_s);
    EXPECT_EQ(nativeName(Language::simplifiedChinese), u"中文"_s);
    EXPECT_EQ(englishName(Language::simplifiedChinese), u"Chinese"_s);
    EXPECT_EQ(nativeName(Language::vietnamese), u"Tiếng Việt"_s);
    EXPECT_EQ(englishName(Language::welsh), u"Welsh"_s);

    // A name that went through the interface language would now change, for example German into
    // Deutsch.
    L10n::setInterfaceLanguage(InterfaceLanguage::german);
    EXPECT_EQ(nativeName(Language::german), u"Deutsch"_s);
    EXPECT_EQ(englishName(Language::german), u"German"_s);
}

TEST_F(TranslationTargetLanguageTest, GroupsByInitialOfTheEnglishName)
{
    struct Case
    {
        int group;
        int size;
        Language first;
        Language last;
    };
    // The sizes cover the whole table: 19 + 15 + 11 + 15 = 60. The cuts fall after French,
    // Lithuanian and Russian, that is after F, L and R.
    const Case cases[] = {
        {0, 19, Language::afrikaans, Language::french},
        {1, 15, Language::galician, Language::lithuanian},
        {2, 11, Language::macedonian, Language::russian},
        {3, 15, Language::serbian, Language::welsh},
    };
    QList<Language> concatenated;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        const QList<Language> languages = languagesInGroup(c.group);
        // Stops before front() and back(), which need a non-empty list.
        ASSERT_EQ(languages.size(), c.size);
        EXPECT_EQ(languages.front(), c.first);
        EXPECT_EQ(languages.back(), c.last);
        concatenated += languages;
    }
    const auto all = allCases<Language>();
    // Joined in group order, the groups must rebuild the table exactly, so no language is lost,
    // repeated or moved.
    EXPECT_EQ(concatenated, QList<Language>(all.begin(), all.end()));
    // Its English name is Chinese, so it belongs under C; the S of the enumerator would put it in
    // group 3.
    EXPECT_TRUE(languagesInGroup(0).contains(Language::simplifiedChinese));
    EXPECT_TRUE(languagesInGroup(-1).isEmpty());
    EXPECT_TRUE(languagesInGroup(4).isEmpty());
}

TEST_F(TranslationTargetLanguageTest, DisplayNameAddsTheNativeNameOnlyWhenItDiffers)
{
    const QString english = localizedName(Language::english);
    // Precondition for the next two checks: the suffix is left out because both names are equal.
    ASSERT_EQ(english, nativeName(Language::english));
    EXPECT_EQ(displayName(Language::english), english);
    EXPECT_EQ(isolatedDisplayName(Language::english), english);

    const QString german = L10n::string(u"translation.language.de");
    // If the localized name were already Deutsch, no parentheses would be added and the last check
    // would miss its branch.
    ASSERT_NE(german, u"Deutsch"_s);
    EXPECT_EQ(localizedName(Language::german), german);
    EXPECT_EQ(displayName(Language::german), german + u" (Deutsch)"_s);
}

TEST_F(TranslationTargetLanguageTest, IsolatedDisplayNameWrapsTheNativeNameInsideTheParentheses)
{
    const QString arabic = L10n::string(u"translation.language.ar");
    ASSERT_NE(arabic, nativeName(Language::arabic));
    // U+2068 and U+2069 open and close a directional isolate, which keeps the right-to-left name
    // from reordering the text around it. The parentheses stay outside the pair.
    EXPECT_EQ(isolatedDisplayName(Language::arabic),
        arabic + u" (\u2068"_s + nativeName(Language::arabic) + u"\u2069)"_s);
    EXPECT_EQ(
        displayName(Language::arabic), arabic + u" ("_s + nativeName(Language::arabic) + u")"_s);
}

} // namespace
